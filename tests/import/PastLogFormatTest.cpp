/*
 * Checks how the text of a past log is parsed, with tables of input and expected result. Lines are
 * sorted into kinds, label texts are mapped to MessageLabel, and values are read as message
 * numbers, reply numbers or dates. The three value readers answer bad input differently:
 * ReadMessageNumber throws StoreFailure, ReadReplyNumber gives 0 and ReadPostDate gives an empty
 * optional.
 */
#include "import/PastLogFormat.h"

#include "store/StoreError.h"
#include "support/Text.h"

#include <gtest/gtest.h>

using namespace hmr;
using hmr::test::q;

namespace {

const QString Separator = SeparatorLineText.toString();

} // namespace

TEST(PastLogFormat, SeparatorTextIsFortyFourCharacters)
{
    EXPECT_EQ(SeparatorLineText.size(), 44);
    // 3 + 12 * 3 + 5 = 44 characters. Building the line from its parts catches a wrong character
    // that the length alone would let through.
    EXPECT_EQ(Separator,
              QStringLiteral("===") + QStringLiteral("--+").repeated(12) + QStringLiteral("--==="));
}

// The kind depends on how many pieces "||" cuts the line into: one is a body, three are a label
// line, two or four are Other. So "a||b" is Other, while "||||" gives three empty pieces and is a
// label line with nothing in it. An empty line is Other, not a body. A separator may have
// half-width or full-width spaces around it.
TEST(PastLogFormat, LineClasses)
{
    struct Case
    {
        QString line;
        LineKind kind;
        // Label and value are compared only in Label rows; the empty strings elsewhere assert
        // nothing.
        const char16_t* label;
        const char16_t* value;
    };
    const Case cases[] = {
        {Separator, LineKind::Separator, u"", u""},
        {QStringLiteral("  ") + Separator + QStringLiteral("   "), LineKind::Separator, u"", u""},
        {q(u"\u3000") + Separator + q(u"\u3000 "), LineKind::Separator, u"", u""},
        {QStringLiteral("\t") + Separator, LineKind::Body, u"", u""}, // a tab is no space
        {Separator.left(43), LineKind::Body, u"", u""},
        {Separator + QStringLiteral("="), LineKind::Body, u"", u""},
        {QStringLiteral("First line."), LineKind::Body, u"", u""},
        {QStringLiteral(" a|b "), LineKind::Body, u"", u""},
        {QString(), LineKind::Other, u"", u""},
        {QStringLiteral("a||b"), LineKind::Other, u"", u""},
        {QStringLiteral("|||"), LineKind::Other, u"", u""},
        {QStringLiteral("||a||b||c"), LineKind::Other, u"", u""},
        {QStringLiteral("||||||"), LineKind::Other, u"", u""},
        {q(u"||番号||#12"), LineKind::Label, u"番号", u"#12"},
        {q(u"junk||題名|| Re: x "), LineKind::Label, u"題名", u" Re: x "},
        {q(u"||ホームページ||"), LineKind::Label, u"ホームページ", u""},
        {QStringLiteral("||||"), LineKind::Label, u"", u""},
        {q(u"|||題名||x"), LineKind::Label, u"|題名", u"x"}, // pieces cut from the left
        {q(u"||題名 ||x"), LineKind::Label, u"題名 ", u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const ClassifiedLine line = ClassifyLine(c.line);
        EXPECT_EQ(line.kind, c.kind);
        if (c.kind == LineKind::Label) {
            // Spaces are part of the result: "junk||題名|| Re: x " must give " Re: x ", and the text
            // before the first "||" is dropped.
            EXPECT_EQ(line.label.toString(), q(c.label));
            EXPECT_EQ(line.value.toString(), q(c.value));
        }
    }
}

// Nothing is trimmed before the comparison, so "題名 ", which ClassifyLine passes on with its space,
// is Unknown.
TEST(PastLogFormat, LabelsCompareExactly)
{
    EXPECT_EQ(LabelOf(u"番号"), MessageLabel::Number);
    EXPECT_EQ(LabelOf(u"題名"), MessageLabel::Title);
    EXPECT_EQ(LabelOf(u"ホームページ"), MessageLabel::HomePage);
    EXPECT_EQ(LabelOf(u"メール"), MessageLabel::Mail);
    EXPECT_EQ(LabelOf(u"投稿者"), MessageLabel::Poster);
    EXPECT_EQ(LabelOf(u"投稿日"), MessageLabel::Date);
    EXPECT_EQ(LabelOf(u"レス元"), MessageLabel::ReplyTo);
    EXPECT_EQ(LabelOf(u"題名 "), MessageLabel::Unknown);
    EXPECT_EQ(LabelOf(u"備考"), MessageLabel::Unknown);
    EXPECT_EQ(LabelOf(u""), MessageLabel::Unknown);
}

// After the skipped first character and outer spaces, the text must be a decimal number to its
// end. Fractions round to the nearest integer and ties go to the even one: 1.5 and 2.5 both give
// 2, but 12.500001 gives 13. The range applies after rounding, so 2147483646.5 fits as 2147483646
// while 2147483647.5 becomes 2147483648 and overflows.
TEST(PastLogFormat, MessageNumbers)
{
    // A number, or the error number the value fails with.
    struct Case
    {
        const char16_t* value;
        std::int32_t number;
        // 0 marks a row that must succeed, so such rows can leave it out.
        int error = 0;
    };
    const auto fails = [](const char16_t* value, int error) { return Case{value, 0, error}; };
    const Case cases[] = {
        {u"#12", 12},
        {u"12", 2}, // the first character is skipped whatever it is
        {u"番12", 12},
        {u"#  12  ", 12},
        {u"#+7", 7},
        {u"#-7", -7},
        {u"#007", 7},
        {u"#00000000000000000012", 12},
        {u"#3.", 3},
        {u"#.5", 0},
        {u"#0.5", 0},
        {u"#1.5", 2},
        {u"#2.5", 2},
        {u"#13.5", 14},
        {u"#12.50000", 12},
        {u"#12.500001", 13},
        {u"#12.49999", 12},
        {u"#-2.5", -2},
        {u"#-3.5", -4},
        {u"#-0.5", 0},
        {u"#2147483647", 2147483647},
        {u"#2147483646.5", 2147483646},
        {u"#-2147483648", -2147483647 - 1},
        {u"#-2147483648.5", -2147483647 - 1},
        fails(u"#2147483647.5", ErrorNumber::Overflow),
        fails(u"#2147483648", ErrorNumber::Overflow),
        fails(u"#-2147483649", ErrorNumber::Overflow),
        fails(u"#99999999999999999999", ErrorNumber::Overflow),
        fails(u"", ErrorNumber::TypeMismatch),
        fails(u"#", ErrorNumber::TypeMismatch),
        fails(u"#  ", ErrorNumber::TypeMismatch),
        fails(u"#abc", ErrorNumber::TypeMismatch),
        fails(u"#12a", ErrorNumber::TypeMismatch),
        fails(u"#1 2", ErrorNumber::TypeMismatch),
        fails(u"#+", ErrorNumber::TypeMismatch),
        fails(u"#- 5", ErrorNumber::TypeMismatch),
        fails(u"#.", ErrorNumber::TypeMismatch),
        fails(u"#1.2.3", ErrorNumber::TypeMismatch),
        fails(u"#1e3", ErrorNumber::TypeMismatch),
        fails(u"#１２", ErrorNumber::TypeMismatch),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(q(c.value).toStdString());
        if (c.error == 0) {
            EXPECT_EQ(ReadMessageNumber(q(c.value)), c.number);
            continue;
        }
        try {
            const std::int32_t number = ReadMessageNumber(q(c.value));
            // Without this, a bad value that is accepted would throw nothing and the row would
            // pass unnoticed.
            ADD_FAILURE() << "read as " << number;
        } catch (const StoreFailure& failure) {
            EXPECT_EQ(failure.number(), c.error);
            // The choice covers just the two errors in the table; a row with a third would be held
            // against the type mismatch text.
            EXPECT_EQ(failure.description(), c.error == ErrorNumber::Overflow
                                                 ? QStringLiteral("オーバーフローしました")
                                                 : QStringLiteral("型が一致しません"));
        }
    }
}

// Takes the number at the front and ignores what follows, where ReadMessageNumber would throw:
// "#12 (Re)" gives 12, and "#1.5.3" stops after 1.5, which rounds to 2. Without a leading number
// the result is 0, the same as for "#.5".
TEST(PastLogFormat, ReplyNumbers)
{
    const std::pair<const char16_t*, std::int32_t> cases[] = {
        {u"#12", 12},
        {u"#12 (Re)", 12},
        {u"#   7th", 7},
        {u"12", 2},
        {u"#-3x", -3},
        {u"#+4", 4},
        {u"#2.5", 2},
        {u"#3.5", 4},
        {u"#1.5.3", 2},
        {u"#.5", 0},
        {u"#", 0},
        {u"#abc", 0},
        {u"#- 3", 0},
        {u"#2147483647", 2147483647},
        {u"#2147483648", 0}, // out of range: no reply target
        {u"#99999999999999999999", 0},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(q(value).toStdString());
        EXPECT_EQ(ReadReplyNumber(q(value)), expected);
    }
}

// The year needs four digits and both date separators must match. A time may be left out, but an
// hour needs minutes; missing seconds become 00. Spaces or a weekday in full-width brackets part
// date and time, so "2000/10/2411:04" is refused. Days follow the calendar: 2000/02/29 exists,
// 1900/02/29 does not.
TEST(PastLogFormat, PostDates)
{
    // The stored text, or nullptr for a value that is no date.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"2000/10/24（火）11:04", "2000-10-24 11:04:00"},
        {u"2000/10/24（月）11:04", "2000-10-24 11:04:00"}, // the mark is not checked
        {u"2000/10/24 11:04:05", "2000-10-24 11:04:05"},
        {u"2000-1-2 3:04", "2000-01-02 03:04:00"},
        {u"2000/10/24 1:2:3", "2000-10-24 01:02:03"},
        {u"2000/10/24", "2000-10-24 00:00:00"},
        {u"2000/10/24（火）", "2000-10-24 00:00:00"},
        {u"（日）2000/10/22（日）", "2000-10-22 00:00:00"},
        {u"  2000/10/24    23:59:59  ", "2000-10-24 23:59:59"},
        {u"2000/02/29", "2000-02-29 00:00:00"},
        {u"2004/02/29 0:00", "2004-02-29 00:00:00"},
        {u"none", nullptr},
        {u"", nullptr},
        {u"   ", nullptr},
        {u"1900/02/29", nullptr},
        {u"2001/02/29", nullptr},
        {u"2000/02/30", nullptr},
        {u"2000/04/31", nullptr},
        {u"2000/13/01", nullptr},
        {u"2000/00/10", nullptr},
        {u"2000/10/00", nullptr},
        {u"0000/01/01", nullptr},
        {u"2000/10/24 24:00", nullptr},
        {u"2000/10/24 23:60", nullptr},
        {u"2000/10/24 23:59:60", nullptr},
        {u"2000/10-24", nullptr},
        {u"00/10/24", nullptr},
        {u"20000/10/24", nullptr},
        {u"2000/100/24", nullptr},
        {u"2000/10/24 11", nullptr},
        {u"2000/10/24 11:", nullptr},
        {u"2000/10/24 111:04", nullptr},
        {u"2000/10/2411:04", nullptr},
        {u"2000/10/24 11:04:05:06", nullptr},
        {u"2000/10/24 11:04 x", nullptr},
        {u"2000/10/24(火)11:04", nullptr},
        {u"2000/10/24\u300011:04", nullptr},
        {u"11:04", nullptr},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(q(value).toStdString());
        const std::optional<QString> date = ReadPostDate(q(value));
        if (expected) {
            // ASSERT rather than EXPECT because the next line dereferences the optional; a failure
            // ends the test and skips the later rows.
            ASSERT_TRUE(date.has_value());
            EXPECT_EQ(*date, QString::fromLatin1(expected));
        } else {
            // The streamed text is evaluated only if the check fails, which is when date holds a
            // value.
            EXPECT_FALSE(date.has_value()) << date->toStdString();
        }
    }
}
