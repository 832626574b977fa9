/*
 * Encodes a text through ICU's converter, returning no bytes when the conversion fails.
 */
#include "support/Cp932.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

namespace hmr::test {

QByteArray toCp932(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-31j", &status);
    // By default ICU writes a substitute for a character it cannot map and reports success;
    // stopping makes that an error.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Two bytes per UTF-16 unit suffice for this code page.
    QByteArray bytes(text.size() * 2 + 16, Qt::Uninitialized);
    const int32_t length = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
                                           reinterpret_cast<const UChar*>(text.utf16()),
                                           int32_t(text.size()), &status);
    ucnv_close(converter);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    bytes.resize(U_SUCCESS(status) ? length : 0);
    return bytes;
}

} // namespace hmr::test
