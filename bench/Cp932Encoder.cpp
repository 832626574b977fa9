/*
 * Converts in two steps, from UTF-8 to UTF-16 and from there to code page 932, through one ICU
 * converter that lives as long as the object.
 */
#include "Cp932Encoder.h"

#include <stdexcept>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <vector>

namespace hmr::bench {

Cp932Encoder::Cp932Encoder()
{
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open("windows-31j", &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("cannot open the windows-31j converter: ") +
                                 u_errorName(status));
    // ICU's default callback writes a substitution character and reports success. Stopping instead
    // leaves a failure status, which encode turns into an exception.
    ucnv_setFromUCallBack(m_converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ucnv_setFallback(m_converter, false);
}

Cp932Encoder::~Cp932Encoder()
{
    ucnv_close(m_converter);
}

std::string Cp932Encoder::encode(std::string_view utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    // A UTF-8 byte never yields more than one UTF-16 unit, so the byte count plus a terminator is
    // enough.
    std::vector<UChar> utf16(utf8.size() + 1);
    int32_t utf16Length = 0;
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16Length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("not UTF-8: " + std::string(utf8));

    // Two bytes at most for each UTF-16 unit, plus a terminator: 3 units reserve 7 bytes.
    std::string bytes(static_cast<size_t>(utf16Length) * 2 + 1, '\0');
    const int32_t length =
        ucnv_fromUChars(m_converter, bytes.data(), static_cast<int32_t>(bytes.size()), utf16.data(),
                        utf16Length, &status);
    if (U_FAILURE(status))
        throw std::runtime_error("not representable in code page 932: " + std::string(utf8));
    bytes.resize(static_cast<size_t>(length));
    return bytes;
}

} // namespace hmr::bench
