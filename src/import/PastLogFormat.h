#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace hmr {

// The reading rules of a past-log file's lines and label values, as pure
// functions of the decoded text.

// The line that ends every message block, once the spaces around it are
// removed.
inline constexpr QStringView SeparatorLineText = u"===--+--+--+--+--+--+--+--+--+--+--+--+--===";

// The date of a message whose block gave no valid one.
inline constexpr QStringView ZeroDateText = u"1899-12-30 00:00:00";

enum class LineKind
{
    Separator, // ends the block; the block's message is stored
    Body,      // no "||" at all: the line is content
    Label,     // "||" exactly twice: label and value
    Other      // empty, or "||" once or three times or more: an empty content line
};

struct ClassifiedLine
{
    LineKind kind = LineKind::Other;
    QStringView label; // for Label: the text between the two "||"
    QStringView value; // for Label: the text after the second "||", untrimmed
};

// The class of one line (without its line end). A separator line may carry
// ordinary spaces (U+0020) and ideographic spaces (U+3000) on either side.
ClassifiedLine ClassifyLine(QStringView line);

enum class MessageLabel
{
    Unknown, // a line that counts for nothing
    Number,
    Title,
    HomePage,
    Mail,
    Poster,
    Date,
    ReplyTo
};

// The label's meaning; labels compare exactly.
MessageLabel LabelOf(QStringView label);

// The message number of a "番号" value: the value from its second character
// on, read as a decimal number (spaces around it allowed, optional sign,
// optional fraction) and rounded to a whole number, halves to the even
// neighbour. Throws StoreFailure ErrorNumber::TypeMismatch when the text is no
// number and ErrorNumber::Overflow when the rounded value lies outside 32 bits.
std::int32_t ReadMessageNumber(QStringView value);

// The reply target of a non-empty "レス元" value: the first character is
// skipped, then any spaces, then the number that starts there (sign, digits,
// fraction), rounded as for ReadMessageNumber. Gives 0 when no number starts
// there and when the number lies outside 32 bits; what follows the number is
// ignored. Never fails.
std::int32_t ReadReplyNumber(QStringView value);

// The stored date text "YYYY-MM-DD HH:MM:SS" of a "投稿日" value, or nothing
// when the value is no valid date. Each weekday mark "（日）" ... "（土）"
// counts as one space. Accepted: a four-digit year, one- or two-digit month
// and day, separated by "/" or by "-" (the same one twice), optionally
// followed by one or more spaces and a time hour:minute or
// hour:minute:second (one or two digits each); any number of spaces at
// either end. The date must exist in the calendar.
std::optional<QString> ReadPostDate(QStringView value);

// The same, written into text; false, with text untouched, for no date.
inline constexpr qsizetype DateTextLength = 19;
bool ReadPostDate(QStringView value, char16_t (&text)[DateTextLength]);

// The category of a past-log file's messages, from its name alone: the file
// title up to its first "_"; else up to its first "log" in any letter case;
// else the whole title.
QString CategoryOfLogFile(const QString& path);

} // namespace hmr
