/*
 * Paints list rows of printable ASCII text in a fixed-pitch font by placing glyphs at multiples of
 * one advance, without Qt's text layout. GlyphsFor caches the glyph indexes for one font, and it
 * remembers a font it refused so the check is not repeated. paint falls back to the base delegate
 * when the font has no usable glyphs, the item has an icon, or the text has other characters.
 */
#include "ui/FixedPitchLineDelegate.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr char16_t kFirstPrintable = 0x20;
constexpr char16_t kLastPrintable = 0x7E;
constexpr char16_t kEllipsis = 0x2026;

bool PrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= kFirstPrintable && c.unicode() <= kLastPrintable;
    });
}

QPalette::ColorGroup ColorGroupOf(const QStyleOptionViewItem& item)
{
    if (!(item.state & QStyle::State_Enabled)) return QPalette::Disabled;
    return (item.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

}  // namespace

const FixedPitchLineDelegate::Glyphs* FixedPitchLineDelegate::GlyphsFor(const QFont& font) const
{
    if (glyphs_ && glyphs_->font == font) return &*glyphs_;
    if (refused_ && *refused_ == font) return nullptr;
    // Only one font is cached. A new font drops the cached glyphs and counts as refused until
    // every check below passes.
    glyphs_.reset();
    refused_ = font;
    Glyphs glyphs;
    glyphs.font = font;
    glyphs.raw = QRawFont::fromFont(font);
    if (!glyphs.raw.isValid()) return nullptr;
    QString characters;
    for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c) characters += QChar(c);
    characters += QChar(kEllipsis);
    const QList<quint32> indexes = glyphs.raw.glyphIndexesForString(characters);
    // A missing glyph has index 0. There must be one index per character so that the table can be
    // addressed by character code.
    if (indexes.size() != characters.size() || indexes.contains(0u)) return nullptr;
    const QList<QPointF> advances = glyphs.raw.advancesForGlyphIndexes(indexes);
    // Every glyph, including the ellipsis, must share the first one's advance to within 0.01;
    // otherwise the font is not fixed pitch.
    glyphs.advance = advances.front().x();
    const bool fixedPitch =
        glyphs.advance > 0 && std::all_of(advances.begin(), advances.end(),
                                          [&](QPointF a) { return std::abs(a.x() - glyphs.advance) < 0.01; });
    if (!fixedPitch) return nullptr;
    // The first ascii.size() indexes are the printable characters in code order, so ascii[c -
    // 0x20] is the glyph of c. The last index is the ellipsis.
    std::copy_n(indexes.begin(), glyphs.ascii.size(), glyphs.ascii.begin());
    glyphs.ellipsis = indexes.back();
    refused_.reset();
    glyphs_ = std::move(glyphs);
    return &*glyphs_;
}

void FixedPitchLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const Glyphs* glyphs = GlyphsFor(item.font);
    if (glyphs == nullptr || !item.icon.isNull() || !PrintableAscii(item.text)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = item.text;
    // The text is cleared so that drawControl paints only the background, selection and focus, not
    // the characters.
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // Background, selection and focus as the style draws them, then the characters. A plain item
    // (no selection, focus, hover, background of its own or check box) has nothing but its characters:
    // the view has drawn its row already, and the style would only lay the item out to draw nothing.
    const bool plain =
        !(item.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver)) &&
        item.backgroundBrush.style() == Qt::NoBrush &&
        !(item.features & QStyleOptionViewItem::HasCheckIndicator);
    if (!plain) style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // The text keeps the style's focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRectF area = QRectF(item.rect).adjusted(margin, 0, -margin, 0);
    // Cut a line that does not fit with an ellipsis, as the list does.
    auto fits = static_cast<qsizetype>(std::floor(area.width() / glyphs->advance));
    // For example, an area 100 wide with an advance of 7 fits 14 cells. A 20-character text then
    // shows 13 characters and puts the ellipsis in the 14th cell at x = 91.
    const bool cut = text.size() > fits;
    const qsizetype shown = cut ? std::max<qsizetype>(fits - 1, 0) : text.size();
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(shown + 1);
    positions.reserve(shown + 1);
    for (qsizetype i = 0; i < shown; ++i) {
        indexes.append(glyphs->ascii[text[i].unicode() - kFirstPrintable]);
        positions.append(QPointF(i * glyphs->advance, 0));
    }
    // When not even one cell fits, nothing is drawn, not even the ellipsis.
    if (cut && fits > 0) {
        indexes.append(glyphs->ellipsis);
        positions.append(QPointF(shown * glyphs->advance, 0));
    }
    QGlyphRun run;
    run.setRawFont(glyphs->raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    const qreal height = glyphs->raw.ascent() + glyphs->raw.descent();
    // The baseline is placed so that the ascent-plus-descent box is centred vertically in the
    // area.
    const QPointF origin(area.left(), area.top() + (area.height() - height) / 2 + glyphs->raw.ascent());
    painter->save();
    // Selected rows use the highlighted-text colour of the item's colour group (disabled, inactive
    // or normal).
    painter->setPen(item.palette.color(ColorGroupOf(item), (item.state & QStyle::State_Selected)
                                                               ? QPalette::HighlightedText
                                                               : QPalette::Text));
    painter->setClipRect(item.rect, Qt::IntersectClip);
    painter->drawGlyphRun(origin, run);
    painter->restore();
}

}  // namespace orvane
