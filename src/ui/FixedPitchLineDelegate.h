// Paints one-line items of a list in a fixed-pitch font as a run of glyphs placed a character
// width apart, instead of laying each line out as rich text. A busy bus repaints the message list
// several times a second, and text layout was most of the window thread's work; the look is the
// same. Lines with characters outside printable ASCII, and fonts that are not fixed-pitch, are
// painted the usual way.
//
// Thread rule: window thread only.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <array>
#include <optional>

namespace orvane {

class FixedPitchLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // A fixed-pitch font's glyph of every printable ASCII character, and of the ellipsis.
    struct Glyphs {
        QFont font;
        QRawFont raw;
        qreal advance = 0;
        std::array<quint32, 95> ascii{};
        quint32 ellipsis = 0;
    };

    // Nothing when the font is not fixed-pitch or lacks a glyph.
    const Glyphs* GlyphsFor(const QFont& font) const;

    mutable std::optional<Glyphs> glyphs_;
    mutable std::optional<QFont> refused_;  // the last font found unfit
};

}  // namespace orvane
