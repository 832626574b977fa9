#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <unicode/utf8.h>

namespace hmr::cli {

// Texts from the store as hmr-cli writes them. Past-log files may hold any
// character, control characters too: written raw to a terminal, an ESC can
// recolour it, move its cursor or set its title, and a tab or a line end
// inside a field of tab-separated output breaks the row's columns.
//
// A control character written escaped is a backslash, "x" and its code in
// two lower-case hex digits: ESC is \x1b, DEL \x7f, U+009B \x9b. The control
// characters are U+0000 to U+001F, U+007F and U+0080 to U+009F.

// The text as a terminal is given it: every control character but the line
// ends (CR, LF) and the tab escaped. Other characters, a backslash
// included, stay as they are, so that a message reads as the pane shows it.
QString TerminalText(const QString& text);

// Whether fields are also written for a terminal (standard output is one).
enum class FieldTarget
{
    Pipe,
    Terminal
};

// One field of a tab-separated line: a backslash as \\, a tab as \t, a line
// feed as \n, a carriage return as \r, always, so that every line has its
// columns and the escapes read back unambiguously; for a terminal, the other
// control characters escaped as well. A field without any of these is its
// text unchanged.
QString FieldText(const QString& text, FieldTarget target);

// The same for a field held in UTF-8, appended to out. A text that is not
// valid UTF-8 is read the way a QString reads it. Made for millions of
// fields a second: a text that needs nothing (nearly every one) is copied as
// it stands after one look at its bytes, made here so that it is compiled
// into the loop that writes the lines.
inline void AppendField(std::string& out, std::string_view utf8, FieldTarget target);

// What AppendField does with a text that needs escaping or is not UTF-8.
void AppendEscapedField(std::string& out, std::string_view utf8, FieldTarget target);

namespace escapes {

constexpr bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

constexpr bool isLineEndOrTab(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// What a field escapes whatever its target: what would break its columns,
// and the backslash that begins an escape.
constexpr bool breaksColumns(char16_t c)
{
    return isLineEndOrTab(c) || c == u'\\';
}

// The ASCII characters that a field for each target escapes.
struct AsciiEscapes
{
    bool pipe[0x80] = {};
    bool terminal[0x80] = {};
    constexpr AsciiEscapes()
    {
        for (char16_t c = 0; c < 0x80; ++c) {
            pipe[c] = breaksColumns(c);
            terminal[c] = breaksColumns(c) || isControl(c);
        }
    }
};
inline constexpr AsciiEscapes Ascii;

// Whether utf8 is valid UTF-8 holding nothing that a field for target
// escapes: one pass over its bytes, the three-byte characters of Japanese
// text (lead bytes E1 to EC, EE and EF: no surrogate, no overlong form)
// checked on the spot.
inline bool PlainField(std::string_view utf8, FieldTarget target)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto size = int32_t(utf8.size());
    const bool terminal = target == FieldTarget::Terminal;
    const bool* ascii = terminal ? Ascii.terminal : Ascii.pipe;
    int32_t at = 0;
    while (at < size) {
        const uint8_t byte = bytes[at];
        if (byte < 0x80) {
            if (ascii[byte])
                return false;
            ++at;
            continue;
        }
        if (byte >= 0xe1 && byte != 0xed && byte <= 0xef && at + 2 < size) {
            if ((bytes[at + 1] & 0xc0) != 0x80 || (bytes[at + 2] & 0xc0) != 0x80)
                return false;
            at += 3;
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (terminal && byte == 0xc2 && at + 1 < size && bytes[at + 1] < 0xa0)
            return false;
        UChar32 c = 0;
        U8_NEXT(bytes, at, size, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace escapes

inline void AppendField(std::string& out, std::string_view utf8, FieldTarget target)
{
    if (escapes::PlainField(utf8, target))
        out += utf8;
    else
        AppendEscapedField(out, utf8, target);
}

} // namespace hmr::cli
