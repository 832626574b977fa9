#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unicode/utf8.h>

// Reading and writing UTF-8 leniently, as folding and matching read text:
// each bad sequence stands for U+FFFD.
namespace hmr::utf8 {

constexpr char32_t Replacement = 0xFFFD;

inline void Append(std::string& out, char32_t c)
{
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, U8_MAX_LENGTH, UChar32(c), error);
    if (error) {
        length = 0;
        U8_APPEND_UNSAFE(bytes, length, UChar32(Replacement));
    }
    out.append(bytes, std::size_t(length));
}

// The next character of text, read leniently: a bad sequence reads as U+FFFD.
inline char32_t Next(std::string_view text, std::size_t& at)
{
    int32_t i = int32_t(at);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(text.size()), c);
    at = std::size_t(i);
    return c < 0 ? Replacement : char32_t(c);
}

inline bool IsValid(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        int32_t i = int32_t(at);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, int32_t(text.size()), c);
        if (c < 0)
            return false;
        at = std::size_t(i);
    }
    return true;
}

inline std::string Repaired(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t at = 0;
    while (at < text.size())
        Append(out, Next(text, at));
    return out;
}

// Folded text is valid UTF-8, so the length of a character follows from its
// first byte.
inline std::size_t CharLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

} // namespace hmr::utf8
