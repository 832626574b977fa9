#pragma once

// Reading an archive of past-log files: its files by name, their bytes, and
// their text decoded from code page 932 with ICU.

#include <filesystem>
#include <string>
#include <vector>

struct UConverter;

namespace hmr::bench {

// The *.txt files of the folder, sorted by path.
std::vector<std::filesystem::path> archiveFiles(const std::filesystem::path& directory);

// The whole file into bytes; std::runtime_error when it cannot be read.
void readFile(const std::filesystem::path& path, std::string& bytes);

// Windows-31J (code page 932) to UTF-16.
class Cp932Decoder
{
public:
    Cp932Decoder();
    ~Cp932Decoder();
    Cp932Decoder(const Cp932Decoder&) = delete;
    Cp932Decoder& operator=(const Cp932Decoder&) = delete;

    // std::runtime_error when ICU fails.
    void decode(const std::string& bytes, std::u16string& text);

private:
    UConverter* m_converter = nullptr;
};

} // namespace hmr::bench
