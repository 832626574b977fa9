#pragma once

#include <string>
#include <string_view>

struct UConverter;

namespace hmr::bench {

// Encodes UTF-8 text as Windows-31J (code page 932) with ICU. A character the
// code page cannot hold is an error (std::runtime_error naming the text), not a
// silent substitution, so that a generated archive holds exactly the text it
// was meant to.
class Cp932Encoder
{
public:
    Cp932Encoder();
    ~Cp932Encoder();
    Cp932Encoder(const Cp932Encoder&) = delete;
    Cp932Encoder& operator=(const Cp932Encoder&) = delete;

    std::string encode(std::string_view utf8);

private:
    UConverter* m_converter = nullptr;
};

} // namespace hmr::bench
