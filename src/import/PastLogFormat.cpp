/*
 * Sorts the decoded lines of a past-log file into classes and turns the text of their values into
 * numbers and a normalised date text. ClassifyLine comes first: it cuts a label line into label
 * and value, LabelOf names the label, and that name tells which reader suits the value. Both
 * number readers share readDecimal and roundToInt32 and differ in how they treat failure and
 * trailing text. Nothing is kept between calls. The label and value handed out are views into the
 * caller's line, so that text must outlive them.
 */
#include "import/PastLogFormat.h"

#include "import/PathFunctions.h"
#include "store/StoreError.h"

namespace hmr {
namespace {

constexpr char16_t Space = u' ';
constexpr char16_t IdeographicSpace = u'\u3000';

// Accepts ASCII digits alone, so full-width digits end a number and the subtraction of u'0'
// elsewhere stays within 0 to 9.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype skipSpaces(QStringView text, qsizetype pos)
{
    while (pos < text.size() && text[pos] == Space)
        ++pos;
    return pos;
}

// A decimal number as written: [sign] digits [. digits], with at least one
// digit on either side of the point.
struct Decimal
{
    bool negative = false;
    QStringView whole;
    QStringView fraction;
    qsizetype end = 0; // the first position after the number
};

std::optional<Decimal> readDecimal(QStringView text, qsizetype pos)
{
    Decimal number;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        number.negative = text[pos] == u'-';
        ++pos;
    }
    const qsizetype wholeStart = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    number.whole = text.sliced(wholeStart, pos - wholeStart);
    // The point is consumed even with digits on one side only: "5." gives whole "5" and an empty
    // fraction, ".5" the reverse. A lone "." leaves both empty and yields no number.
    if (pos < text.size() && text[pos] == u'.') {
        const qsizetype fractionStart = pos + 1;
        qsizetype end = fractionStart;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        // A point that neither follows nor precedes a digit is not part of
        // the number.
        if (!number.whole.isEmpty() || end > fractionStart) {
            number.fraction = text.sliced(fractionStart, end - fractionStart);
            pos = end;
        }
    }
    if (number.whole.isEmpty() && number.fraction.isEmpty())
        return std::nullopt;
    number.end = pos;
    return number;
}

// Rounds to a whole number, halves to the even neighbour; nothing when the
// result lies outside 32 bits.
std::optional<std::int32_t> roundToInt32(const Decimal& number)
{
    QStringView whole = number.whole;
    // Leading zeros must go before the length test, or "00000000012" would count as too large. Ten
    // remaining digits at most keep the sum below 10^10, far inside 64 bits.
    while (!whole.isEmpty() && whole.front() == u'0')
        whole = whole.sliced(1);
    if (whole.size() > 10)
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (const QChar c : whole)
        magnitude = magnitude * 10 + (c.unicode() - u'0');
    // The first fraction digit decides unless it is 5; then any later non-zero digit means more
    // than half, and otherwise an odd magnitude moves up. So 2.5 gives 2, 3.5 gives 4 and 2.501
    // gives 3.
    if (!number.fraction.isEmpty()) {
        const char16_t first = number.fraction.front().unicode();
        bool beyondHalf = false;
        for (const QChar c : number.fraction.sliced(1)) {
            if (c != u'0') {
                beyondHalf = true;
                break;
            }
        }
        if (first > u'5' || (first == u'5' && (beyondHalf || magnitude % 2 != 0)))
            ++magnitude;
    }
    const std::int64_t value = number.negative ? -magnitude : magnitude;
    // The range is tested after rounding and with the sign applied: 2147483647.5 rounds up to
    // 2147483648 and is refused, while -2147483648 passes.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// In a date, each weekday mark "（日）" ... "（土）" counts as one space.
bool isWeekdayMark(QStringView text, qsizetype pos)
{
    if (pos + 2 >= text.size() || text[pos] != u'（' || text[pos + 2] != u'）')
        return false;
    switch (text[pos + 1].unicode()) {
    case u'日':
    case u'月':
    case u'火':
    case u'水':
    case u'木':
    case u'金':
    case u'土':
        return true;
    default:
        return false;
    }
}

qsizetype skipDateSpaces(QStringView text, qsizetype pos)
{
    for (;;) {
        if (pos < text.size() && text[pos] == Space)
            ++pos;
        else if (isWeekdayMark(text, pos))
            pos += 3;
        else
            return pos;
    }
}

// Reads one to maxDigits digits at pos; nothing when none is there.
std::optional<int> readField(QStringView text, qsizetype& pos, int minDigits, int maxDigits)
{
    int value = 0;
    int digits = 0;
    while (pos < text.size() && digits < maxDigits && isDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++digits;
    }
    // A run with more digits than allowed fails instead of being cut, so "2024/1/123" does not
    // read as day 12. On failure pos may already have moved.
    if (digits < minDigits || (pos < text.size() && isDigit(text[pos])))
        return std::nullopt;
    return value;
}

// The month must be 1 to 12, since it indexes the table unchecked.
int daysInMonth(int year, int month)
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return Days[month - 1];
}

} // namespace

ClassifiedLine ClassifyLine(QStringView line)
{
    // The separator test must come before the search for marks: the separator text holds no "||"
    // and would otherwise be classed as Body.
    if (line.size() >= SeparatorLineText.size()) {
        qsizetype first = 0;
        qsizetype last = line.size();
        while (first < last && (line[first] == Space || line[first] == IdeographicSpace))
            ++first;
        while (last > first && (line[last - 1] == Space || line[last - 1] == IdeographicSpace))
            --last;
        // The length is compared first, so a line of nothing but spaces, trimmed to length 0,
        // never reaches line[first].
        if (last - first == SeparatorLineText.size() && line[first] == u'=' &&
            line.sliced(first, last - first) == SeparatorLineText)
            return {LineKind::Separator, {}, {}};
    }
    if (line.isEmpty())
        return {LineKind::Other, {}, {}};

    // The first three occurrences of "||", scanning from the left without
    // overlap, decide the class.
    qsizetype marks[2] = {-1, -1};
    int count = 0;
    qsizetype from = 0;
    // The search stops at the third mark, because three or more give the same class. In "||番号||
    // 12" the marks are at 0 and 4, so the label is the two characters from 2 and the value is "
    // 12".
    while (count < 3) {
        const qsizetype bar = line.indexOf(u'|', from);
        if (bar < 0 || bar + 1 >= line.size())
            break;
        if (line[bar + 1] != u'|') {
            // The character after the bar is known not to be a bar, so both can be skipped. A
            // single "|" is no mark and leaves the line as Body.
            from = bar + 2;
            continue;
        }
        if (count < 2)
            marks[count] = bar;
        ++count;
        from = bar + 2;
    }
    if (count == 0)
        return {LineKind::Body, {}, {}};
    if (count == 2) {
        const qsizetype labelStart = marks[0] + 2;
        return {LineKind::Label, line.sliced(labelStart, marks[1] - labelStart),
                line.sliced(marks[1] + 2)};
    }
    return {LineKind::Other, {}, {}};
}

MessageLabel LabelOf(QStringView label)
{
    // Choosing by length first leaves at most four texts to compare. A label with spaces around it
    // has another length or text and ends as Unknown.
    switch (label.size()) {
    case 2:
        if (label == u"番号")
            return MessageLabel::Number;
        if (label == u"題名")
            return MessageLabel::Title;
        break;
    case 3:
        if (label == u"メール")
            return MessageLabel::Mail;
        if (label == u"投稿者")
            return MessageLabel::Poster;
        if (label == u"投稿日")
            return MessageLabel::Date;
        if (label == u"レス元")
            return MessageLabel::ReplyTo;
        break;
    case 6:
        if (label == u"ホームページ")
            return MessageLabel::HomePage;
        break;
    default:
        break;
    }
    return MessageLabel::Unknown;
}

std::int32_t ReadMessageNumber(QStringView value)
{
    // The first character is dropped whatever it is: " 12" gives 12, but "12" gives 2. An empty
    // value passes through and fails below as a type mismatch.
    const QStringView text = value.isEmpty() ? value : value.sliced(1);
    const std::optional<Decimal> number = readDecimal(text, skipSpaces(text, 0));
    if (!number || skipSpaces(text, number->end) != text.size())
        throw StoreFailure(ErrorNumber::TypeMismatch, QStringLiteral("型が一致しません"));
    const std::optional<std::int32_t> rounded = roundToInt32(*number);
    if (!rounded)
        throw StoreFailure(ErrorNumber::Overflow, QStringLiteral("オーバーフローしました"));
    return *rounded;
}

std::int32_t ReadReplyNumber(QStringView value)
{
    if (value.isEmpty())
        return 0;
    const QStringView text = value.sliced(1);
    // Unlike ReadMessageNumber, the end of the number is not checked, so " 12abc" gives 12.
    const std::optional<Decimal> number = readDecimal(text, skipSpaces(text, 0));
    if (!number)
        return 0;
    return roundToInt32(*number).value_or(0);
}

bool ReadPostDate(QStringView value, char16_t (&text)[DateTextLength])
{
    qsizetype pos = skipDateSpaces(value, 0);
    const std::optional<int> year = readField(value, pos, 4, 4);
    if (!year || pos >= value.size() || (value[pos] != u'/' && value[pos] != u'-'))
        return false;
    const QChar separator = value[pos++];
    const std::optional<int> month = readField(value, pos, 1, 2);
    if (!month || pos >= value.size() || value[pos] != separator)
        return false;
    ++pos;
    const std::optional<int> day = readField(value, pos, 1, 2);
    if (!day)
        return false;

    int hour = 0;
    int minute = 0;
    int second = 0;
    // Weekday marks count as spaces here, so "2024/2/29（木）9:05" has its time properly set off.
    // When nothing but spaces follows the day, the time stays 00:00:00.
    const qsizetype afterSpaces = skipDateSpaces(value, pos);
    if (afterSpaces < value.size()) {
        if (afterSpaces == pos)
            return false; // the time must be set off by a space
        pos = afterSpaces;
        const std::optional<int> h = readField(value, pos, 1, 2);
        if (!h || pos >= value.size() || value[pos] != u':')
            return false;
        ++pos;
        const std::optional<int> m = readField(value, pos, 1, 2);
        if (!m)
            return false;
        hour = *h;
        minute = *m;
        if (pos < value.size() && value[pos] == u':') {
            ++pos;
            const std::optional<int> s = readField(value, pos, 1, 2);
            if (!s)
                return false;
            second = *s;
        }
        if (skipDateSpaces(value, pos) != value.size())
            return false;
    }

    // The month range is tested before daysInMonth is called, which protects its table index. All
    // checks precede the first write, so a refused date leaves text untouched. The weekday mark is
    // not compared with the date.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    char16_t* out = text;
    // Digits are filled in from the right, which pads with zeros: 5 in two digits becomes "05".
    // The six calls write 14 digits and 5 separators, exactly DateTextLength, with no terminator.
    const auto put = [&out](int number, int digits, char16_t after) {
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = char16_t(u'0' + number % 10);
            number /= 10;
        }
        out += digits;
        if (after)
            *out++ = after;
    };
    put(*year, 4, u'-');
    put(*month, 2, u'-');
    put(*day, 2, u' ');
    put(hour, 2, u':');
    put(minute, 2, u':');
    put(second, 2, 0);
    return true;
}

std::optional<QString> ReadPostDate(QStringView value)
{
    char16_t text[DateTextLength];
    if (!ReadPostDate(value, text))
        return std::nullopt;
    // The length is passed explicitly because the buffer has no terminating zero.
    return QString(reinterpret_cast<const QChar*>(text), DateTextLength);
}

QString CategoryOfLogFile(const QString& path)
{
    const QString title = FileTitleOf(path);
    // An underscore wins even when "log" stands earlier: the title "chatLOG_2" gives "chatLOG",
    // while "chatLOG2" gives "chat". A title that starts with the mark found gives an empty
    // category.
    qsizetype end = title.indexOf(u'_');
    if (end < 0)
        end = title.indexOf(QStringView(u"log"), 0, Qt::CaseInsensitive);
    return end < 0 ? title : title.left(end);
}

} // namespace hmr
