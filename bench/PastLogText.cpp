#include "PastLogText.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace hmr::bench {
namespace {

struct CivilDate
{
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Year, month and day of a day counted from 1970-01-01.
CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = days / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

} // namespace

void appendNumber(std::string& out, std::int64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void appendTwoDigits(std::string& out, unsigned value)
{
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

void appendDate(std::string& out, std::int64_t minute, const std::array<std::string, 7>& weekdays)
{
    const std::int64_t days = minute / 1440;
    const auto minuteOfDay = static_cast<unsigned>(minute % 1440);
    const CivilDate date = civilFromDays(days);
    appendNumber(out, date.year);
    out.push_back('/');
    appendTwoDigits(out, date.month);
    out.push_back('/');
    appendTwoDigits(out, date.day);
    out += weekdays[static_cast<std::size_t>((days + 4) % 7)];
    appendTwoDigits(out, minuteOfDay / 60);
    out.push_back(':');
    appendTwoDigits(out, minuteOfDay % 60);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot create " + path.string());
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + path.string());
}

std::string pastLogFileName(std::string_view category, std::uint32_t fileNumber)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%04u.txt", fileNumber);
    return std::string(category) + suffix;
}

std::vector<std::uint64_t> shareMessages(std::uint64_t messages, std::uint32_t categories)
{
    std::vector<std::uint64_t> weights;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < categories; ++i) {
        weights.push_back(10000 / (10 + 3 * i));
        total += weights.back();
    }
    std::vector<std::uint64_t> shares;
    std::uint64_t given = 0;
    for (auto weight : weights) {
        shares.push_back(messages * weight / total);
        given += shares.back();
    }
    for (std::uint32_t i = 0; given < messages; i = (i + 1) % categories, ++given)
        ++shares[i];
    return shares;
}

} // namespace hmr::bench
