#include "import/ForeignEncoding.h"

#include <cstddef>

namespace hmr {
namespace {

// Multi-byte UTF-8 characters in a row, with only ASCII between them, that
// code page 932 text does not give by chance: its double-byte characters
// begin with bytes that UTF-8 continues with, so such runs there stay short.
constexpr int Utf8RunCharacters = 16;
// Multi-byte characters of a file that is UTF-8 throughout.
constexpr int Utf8FileCharacters = 4;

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

// Bytes that are UTF-8 from first to last, with at least a few multi-byte
// characters: a short file has no room for a long run, but code page 932
// text breaks UTF-8 at almost every double-byte character (their lead bytes
// 0x81 to 0x9F are UTF-8 continuation bytes), so a whole file of it that
// reads as UTF-8 does not come by chance. A head cut off by its bound may
// end inside a character.
bool isUtf8Throughout(QByteArrayView bytes, bool cut)
{
    int characters = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8CharacterAt(bytes, at);
        if (length == 0)
            return cut && bytes.size() - at < 4 && characters >= Utf8FileCharacters;
        ++characters;
        at += qsizetype(length);
    }
    return characters >= Utf8FileCharacters;
}

bool isTextUnit(unsigned char byte)
{
    return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\r' || byte == '\n';
}

// NUL bytes that are the high halves of UTF-16 units of ASCII text, in
// either byte order: all at even or all at odd offsets, or two ASCII
// characters in a row in UTF-16 form ("\r\0\n\0", "\0|\0|"). Kanji such as
// U+4E00 have a NUL low half, which falls on the other offsets. Code page
// 932 text holds no NUL.
bool hasUtf16Text(QByteArrayView bytes)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype even = 0;
    qsizetype odd = 0;
    bool asciiPair = false;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\0')
            continue;
        ++(at % 2 == 0 ? even : odd);
        // This NUL and the one two bytes on, each beside an ASCII character
        // on the same side: "x\0y\0" (little-endian) or "\0x\0y" (big).
        if (at + 2 < bytes.size() && bytes[at + 2] == '\0') {
            if (at >= 1 && isTextUnit(byte(at - 1)) && isTextUnit(byte(at + 1)))
                asciiPair = true;
            if (at + 3 < bytes.size() && isTextUnit(byte(at + 1)) && isTextUnit(byte(at + 3)))
                asciiPair = true;
        }
    }
    return even + odd >= 2 && (even == 0 || odd == 0 || asciiPair);
}

} // namespace

ForeignEncoding ForeignEncodingOf(QByteArrayView head, bool cut)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return ForeignEncoding::Utf8;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || hasUtf16Text(head))
        return ForeignEncoding::Utf16;
    if (hasUtf8Run(head) || isUtf8Throughout(head, cut))
        return ForeignEncoding::Utf8;
    return ForeignEncoding::None;
}

} // namespace hmr
