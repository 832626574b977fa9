#include "ArchiveFiles.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unicode/ucnv.h>

namespace fs = std::filesystem;

namespace hmr::bench {

std::vector<fs::path> archiveFiles(const fs::path& directory)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void readFile(const fs::path& path, std::string& bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + path.string());
    bytes.resize(fs::file_size(path));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw std::runtime_error("cannot read " + path.string());
}

Cp932Decoder::Cp932Decoder()
{
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open("windows-31j", &status);
    if (U_FAILURE(status))
        throw std::runtime_error("cannot open the windows-31j converter");
}

Cp932Decoder::~Cp932Decoder()
{
    ucnv_close(m_converter);
}

// Each byte of code page 932 text gives at most one UTF-16 unit.
void Cp932Decoder::decode(const std::string& bytes, std::u16string& text)
{
    text.resize(bytes.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(m_converter, text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("cannot decode: ") + u_errorName(status));
    text.resize(static_cast<std::size_t>(length));
}

} // namespace hmr::bench
