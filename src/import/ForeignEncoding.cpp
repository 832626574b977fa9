#include "import/ForeignEncoding.h"

#include <cstddef>

namespace hmr {
namespace {

// Multi-byte UTF-8 characters in a row, with only ASCII between them, that
// code page 932 text does not give by chance: its double-byte characters
// begin with bytes that UTF-8 continues with, so such runs there stay short.
constexpr int Utf8RunCharacters = 16;

// The length of the valid multi-byte UTF-8 character at at, or 0.
std::size_t utf8CharacterAt(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || at + qsizetype(length) > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + qsizetype(i)) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms and surrogates are not UTF-8.
    const unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

bool hasUtf8Run(QByteArrayView bytes)
{
    int run = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at; // ASCII continues a run
            continue;
        }
        const std::size_t length = utf8CharacterAt(bytes, at);
        if (length == 0) {
            run = 0;
            ++at;
            continue;
        }
        if (++run >= Utf8RunCharacters)
            return true;
        at += qsizetype(length);
    }
    return false;
}

// NUL bytes, all at even or all at odd offsets: the high or low halves of
// UTF-16 units of ASCII text. Code page 932 text holds no NUL.
bool hasNulsBetweenCharacters(QByteArrayView bytes)
{
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\0')
            ++(at % 2 == 0 ? even : odd);
    }
    return even + odd >= 2 && (even == 0 || odd == 0);
}

} // namespace

ForeignEncoding ForeignEncodingOf(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return ForeignEncoding::Utf8;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") ||
        hasNulsBetweenCharacters(head))
        return ForeignEncoding::Utf16;
    if (hasUtf8Run(head))
        return ForeignEncoding::Utf8;
    return ForeignEncoding::None;
}

} // namespace hmr
