/*
 * Walks the decoded text once, line by line, filling a single row. parseBlocks cuts out a line,
 * isSeparator tells whether the row is complete, and otherwise readLine sends the line to a field
 * or to the body. Numbers and dates are converted on the spot by small readers that share a
 * position and move it forward. categoryOf stands apart and works on the file name alone.
 */
#include "PastLogBlocks.h"

#include <stdexcept>

namespace hmr::bench {
namespace {

constexpr std::u16string_view Separator = u"===--+--+--+--+--+--+--+--+--+--+--+--+--===";
constexpr std::u16string_view Pipes = u"||";
constexpr std::u16string_view LineEnd = u"\r\n";
constexpr std::u16string_view Weekdays = u"日月火水木金土";

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Reads an optionally signed whole number at text[at], after spaces; false
// when no digit stands there.
bool readNumber(std::u16string_view text, std::size_t& at, std::int64_t& value)
{
    while (at < text.size() && text[at] == u' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    if (at >= text.size() || !isDigit(text[at]))
        return false;
    value = 0;
    // Taking no more digits once the value reaches 2^40 keeps the multiplication far from
    // overflowing. Such a value is already beyond what numberAfterMark and readField accept.
    while (at < text.size() && isDigit(text[at]) && value < (std::int64_t{1} << 40))
        value = value * 10 + (text[at++] - u'0');
    if (negative)
        value = -value;
    return true;
}

// A "番号" or "レス元" value: the number after its first character.
bool numberAfterMark(std::u16string_view value, std::int32_t& number)
{
    // The first character is skipped whatever it is, and text after the digits is ignored. number
    // changes only on success.
    std::size_t at = 1;
    std::int64_t read = 0;
    if (value.size() < 2 || !readNumber(value, at, read) || read < INT32_MIN || read > INT32_MAX)
        return false;
    number = static_cast<std::int32_t>(read);
    return true;
}

// Reads one date or time part of at most four digits. The digit test comes first because
// readNumber would also accept spaces or a sign. at may have moved even when the result is false.
bool readField(std::u16string_view text, std::size_t& at, unsigned& field, unsigned low,
               unsigned high)
{
    std::int64_t value = 0;
    const std::size_t start = at;
    if (at >= text.size() || !isDigit(text[at]) || !readNumber(text, at, value) || at - start > 4 ||
        value < low || value > high)
        return false;
    field = static_cast<unsigned>(value);
    return true;
}

// Passes any mix of spaces and weekdays such as "（火）", which is three UTF-16 units long. Other
// bracketed text stops it.
void skipSpacesAndWeekday(std::u16string_view text, std::size_t& at)
{
    for (;;) {
        if (at < text.size() && text[at] == u' ') {
            ++at;
        } else if (at + 2 < text.size() && text[at] == u'（' && text[at + 2] == u'）' &&
                   Weekdays.find(text[at + 1]) != std::u16string_view::npos) {
            at += 3;
        } else {
            return;
        }
    }
}

// Fills from the right and pads with zeros: 7 with width 2 gives "07".
void putDigits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
}

// "2000/10/24（火）11:04" and the like; date untouched when the value is no date.
void readDate(std::u16string_view value, char (&date)[20])
{
    // For "2000/10/24（火）11:04" the fields become 2000, 10 and 24, the weekday is skipped, then
    // come 11 and 4. The seconds stay 0, so the result is "2000-10-24 11:04:00".
    std::size_t at = 0;
    skipSpacesAndWeekday(value, at);
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readField(value, at, year, 100, 9999) || at >= value.size() ||
        (value[at] != u'/' && value[at] != u'-'))
        return;
    ++at;
    if (!readField(value, at, month, 1, 12) || at >= value.size() ||
        (value[at] != u'/' && value[at] != u'-'))
        return;
    ++at;
    if (!readField(value, at, day, 1, 31))
        return;
    skipSpacesAndWeekday(value, at);
    // A date without a time is accepted and means midnight.
    if (at < value.size()) {
        if (!readField(value, at, hour, 0, 23) || at >= value.size() || value[at] != u':')
            return;
        ++at;
        if (!readField(value, at, minute, 0, 59))
            return;
        if (at < value.size() && value[at] == u':') {
            ++at;
            if (!readField(value, at, second, 0, 59))
                return;
        }
        skipSpacesAndWeekday(value, at);
        if (at != value.size())
            return;
    }
    // Writing starts only after every check has passed, so a refused value never leaves a
    // half-written date.
    putDigits(date, year, 4);
    date[4] = '-';
    putDigits(date + 5, month, 2);
    date[7] = '-';
    putDigits(date + 8, day, 2);
    date[10] = ' ';
    putDigits(date + 11, hour, 2);
    date[13] = ':';
    putDigits(date + 14, minute, 2);
    date[16] = ':';
    putDigits(date + 17, second, 2);
    date[19] = '\0';
}

bool isSeparator(std::u16string_view line)
{
    // Settles most lines by length alone, before any searching.
    if (line.size() < Separator.size())
        return false;
    const auto first = line.find_first_not_of(u' ');
    const auto last = line.find_last_not_of(u' ');
    // first is npos for a long line made of spaces only.
    return first != std::u16string_view::npos && line.substr(first, last - first + 1) == Separator;
}

void readLine(std::u16string_view line, MessageRow& row)
{
    const auto first = line.find(Pipes);
    if (first == std::u16string_view::npos) {
        if (!line.empty())
            row.content.append(line);
        row.content.append(LineEnd);
        return;
    }
    // The search resumes after the first pair, so pairs do not overlap: "|||" holds just one and
    // adds an empty line.
    const auto second = line.find(Pipes, first + 2);
    if (second == std::u16string_view::npos ||
        line.find(Pipes, second + 2) != std::u16string_view::npos) {
        row.content.append(LineEnd);
        return;
    }
    // In "||題名||abc" the pairs stand at 0 and 4, so the label is the 2 units from 2 and the value
    // starts at 6. Text before the first pair is ignored, and an unknown label changes nothing.
    const auto label = line.substr(first + 2, second - first - 2);
    const auto value = line.substr(second + 2);
    if (label == u"番号") {
        if (!numberAfterMark(value, row.number))
            throw std::runtime_error("a message number that is no number");
    } else if (label == u"題名") {
        row.title = value;
    } else if (label == u"ホームページ") {
        row.homePage = value;
    } else if (label == u"メール") {
        row.mail = value;
    } else if (label == u"投稿者") {
        row.poster = value;
    } else if (label == u"投稿日") {
        readDate(value, row.date);
    } else if (label == u"レス元") {
        // A failed read leaves replyTo as it was, so it is set to 0 here in case an earlier line
        // of the block had filled it.
        if (!value.empty() && !numberAfterMark(value, row.replyTo))
            row.replyTo = 0;
    }
}

} // namespace

// Appends to rows without clearing them, which is left to the caller.
void parseBlocks(std::u16string_view text, std::vector<MessageRow>& rows)
{
    MessageRow row;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const auto line = text.substr(at, end - at);
        at = end;
        // Steps over the line end: the first test passes either character, and a LF directly after
        // a CR goes with it, so CR LF counts once.
        if (at < text.size() && text[at++] == u'\r' && at < text.size() && text[at] == u'\n')
            ++at;
        if (isSeparator(line)) {
            rows.push_back(std::move(row));
            // Restores every default, including the date, so that nothing of the finished message
            // reaches the next one.
            row = MessageRow();
        } else {
            readLine(line, row);
        }
    }
}

// "music_0001.txt" gives "music" and "MusicLog12.txt" gives "Music". Setting bit 0x20 folds ASCII
// capitals to small letters.
std::string categoryOf(std::string_view fileName)
{
    std::string_view title = fileName;
    if (const auto dot = title.rfind('.'); dot != std::string_view::npos)
        title = title.substr(0, dot);
    if (const auto underscore = title.find('_'); underscore != std::string_view::npos)
        return std::string(title.substr(0, underscore));
    for (std::size_t i = 0; i + 3 <= title.size(); ++i) {
        if ((title[i] | 0x20) == 'l' && (title[i + 1] | 0x20) == 'o' &&
            (title[i + 2] | 0x20) == 'g')
            return std::string(title.substr(0, i));
    }
    return std::string(title);
}

} // namespace hmr::bench
