#include "device/TomlShapeCheck.h"

#include <algorithm>

namespace orvane {

namespace {

bool IsBareKeyChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// One pass over the text: where strings and comments begin and end, how deep the brackets go, and
// how many dots join the parts of the key (or bare value) at hand.
class ShapeScanner {
public:
    explicit ShapeScanner(std::string_view text) : text_(text) {}

    std::optional<TomlShapeFault> Run()
    {
        for (at_ = 0; at_ < text_.size() && !fault_; ++at_) {
            if (text_[at_] == '\n') {
                NewLine();
                continue;
            }
            FollowLineStart();
            if (static_cast<unsigned char>(text_[at_]) >= 0x80 && !commentLine_) {
                Fail(multiLine_ ? "a character that is not ASCII in a text with multi-line strings"
                                : "a character that is not ASCII outside a comment line");
                break;
            }
            switch (mode_) {
                case Mode::Plain:
                    Plain();
                    break;
                case Mode::Comment:
                    break;
                case Mode::Basic:
                    if (text_[at_] == '\\') {
                        SkipEscaped();
                    } else if (text_[at_] == '"') {
                        mode_ = Mode::Plain;
                    }
                    break;
                case Mode::Literal:
                    if (text_[at_] == '\'') mode_ = Mode::Plain;
                    break;
                case Mode::MultiBasic:
                    if (text_[at_] == '\\') {
                        SkipEscaped();
                    } else if (text_[at_] == '"') {
                        CloseMultiLine();
                    }
                    break;
                case Mode::MultiLiteral:
                    if (text_[at_] == '\'') CloseMultiLine();
                    break;
            }
        }
        if (!fault_) CheckLineLength(text_.size());
        return fault_;
    }

private:
    enum class Mode { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };

    void Plain()
    {
        const char c = text_[at_];
        if (c == '"' || c == '\'') return OpenString(c);
        if (c == '.') {
            if (++dots_ >= kMaxTomlKeyParts)
                Fail("a key of more than " + std::to_string(kMaxTomlKeyParts) + " dotted parts");
            return;
        }
        if (IsBareKeyChar(c) || c == ' ' || c == '\t') return;
        dots_ = 0;
        if (c == '#') {
            mode_ = Mode::Comment;
        } else if (c == '[' || c == '{') {
            if (++depth_ > kMaxTomlNesting)
                Fail("tables or arrays nested more than " + std::to_string(kMaxTomlNesting) + " deep");
        } else if (c == ']' || c == '}') {
            depth_ = std::max(0, depth_ - 1);
        }
    }

    // A quoted key part continues the key; a multi-line string is never part of one.
    void OpenString(char quote)
    {
        if (QuotesAt(at_) >= 3) {
            mode_ = quote == '"' ? Mode::MultiBasic : Mode::MultiLiteral;
            multiLine_ = true;
            at_ += 2;
            dots_ = 0;
            return;
        }
        mode_ = quote == '"' ? Mode::Basic : Mode::Literal;
    }

    // Three to five quotes close a multi-line string: those beyond three belong to its text.
    void CloseMultiLine()
    {
        const std::size_t quotes = QuotesAt(at_);
        if (quotes < 3) {
            at_ += quotes - 1;
            return;
        }
        at_ += std::min<std::size_t>(quotes, 5) - 1;
        mode_ = Mode::Plain;
    }

    std::size_t QuotesAt(std::size_t from) const
    {
        std::size_t count = 0;
        while (from + count < text_.size() && text_[from + count] == text_[from]) ++count;
        return count;
    }

    // The character after a backslash is text, unless it ends the line (counted as any line end).
    void SkipEscaped()
    {
        if (at_ + 1 < text_.size() && text_[at_ + 1] != '\n') ++at_;
    }

    // Whether the line's first character other than a blank is '#': whatever the parser makes of the
    // line (a comment, or the text of a multi-line string), it never looks at such a line's
    // characters one by one as it looks at keys and values.
    void FollowLineStart()
    {
        if (!lineStarting_) return;
        const char c = text_[at_];
        if (c == ' ' || c == '\t') return;
        lineStarting_ = false;
        commentLine_ = c == '#' && !multiLine_;
    }

    void NewLine()
    {
        CheckLineLength(at_);
        if (fault_) return;
        ++line_;
        lineStart_ = at_ + 1;
        lineStarting_ = true;
        commentLine_ = false;
        dots_ = 0;
        if (mode_ == Mode::Comment || mode_ == Mode::Basic || mode_ == Mode::Literal) mode_ = Mode::Plain;
        if (line_ > kMaxTomlLines && lineStart_ < text_.size())
            Fail("more than " + std::to_string(kMaxTomlLines) + " lines");
    }

    void CheckLineLength(std::size_t end)
    {
        if (end - lineStart_ > kMaxTomlLineBytes)
            Fail("a line longer than " + std::to_string(kMaxTomlLineBytes) + " bytes");
    }

    void Fail(std::string text) { fault_ = TomlShapeFault{line_, std::move(text)}; }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t lineStart_ = 0;
    int line_ = 1;
    Mode mode_ = Mode::Plain;
    int depth_ = 0;
    int dots_ = 0;
    bool lineStarting_ = true;
    bool commentLine_ = false;
    // Set at the first multi-line string: from there on a line may be in the middle of a string or
    // of anything else, as the parser reads three quotes at odd places its own way.
    bool multiLine_ = false;
    std::optional<TomlShapeFault> fault_;
};

}  // namespace

std::optional<TomlShapeFault> CheckTomlShape(std::string_view text)
{
    return ShapeScanner(text).Run();
}

}  // namespace orvane
