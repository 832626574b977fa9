#include "cli/TextEscapes.h"

#include <gtest/gtest.h>
#include <string>

using namespace hmr::cli;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Each text as a terminal is given it, and as a field in a pipe and on a
// terminal.
TEST(TextEscapes, ControlCharactersAndColumnBreakersAreEscaped)
{
    const struct
    {
        const char* text;
        const char* terminal;
        const char* pipeField;
        const char* terminalField;
    } cases[] = {
        {"ＰＣの話 plain", "ＰＣの話 plain", "ＰＣの話 plain", "ＰＣの話 plain"},
        {"", "", "", ""},
        {"赤\x1b[31mい", "赤\\x1b[31mい", "赤\x1b[31mい", "赤\\x1b[31mい"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07", "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"a\tb", "a\tb", "a\\tb", "a\\tb"},
        {"line\r\nnext\n", "line\r\nnext\n", "line\\r\\nnext\\n", "line\\r\\nnext\\n"},
        {"C:\\temp \\t", "C:\\temp \\t", "C:\\\\temp \\\\t", "C:\\\\temp \\\\t"},
        // DEL and the C1 controls (U+009B is a CSI of its own).
        {"x\x7fy\xc2\x9b"
         "2J\xc2\x85",
         "x\\x7fy\\x9b"
         "2J\\x85",
         "x\x7fy\xc2\x9b"
         "2J\xc2\x85",
         "x\\x7fy\\x9b"
         "2J\\x85"},
        // Characters just past the controls stay.
        {"\xc2\xa0\xc2\xa5 ~", "\xc2\xa0\xc2\xa5 ~", "\xc2\xa0\xc2\xa5 ~", "\xc2\xa0\xc2\xa5 ~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = u8(c.text);
        EXPECT_EQ(TerminalText(text), u8(c.terminal));
        EXPECT_EQ(FieldText(text, FieldTarget::Pipe), u8(c.pipeField));
        EXPECT_EQ(FieldText(text, FieldTarget::Terminal), u8(c.terminalField));
        // The UTF-8 form gives the same bytes, appended to what is there.
        for (const FieldTarget target : {FieldTarget::Pipe, FieldTarget::Terminal}) {
            std::string out = "x";
            AppendField(out, c.text, target);
            EXPECT_EQ(out, "x" + FieldText(text, target).toStdString());
        }
    }
    // NUL counts too, on a terminal.
    const QString nul = QString(QChar(u'a')) + QChar(u'\0') + u8("b");
    EXPECT_EQ(TerminalText(nul), u8("a\\x00b"));
    EXPECT_EQ(FieldText(nul, FieldTarget::Pipe), nul);
}

// Bytes that are not UTF-8 read as a QString reads them, escapes and all.
TEST(TextEscapes, AFieldThatIsNotUtf8ReadsAsAQStringReadsIt)
{
    for (const char* bytes : {"bad\xff\xe3\x81", "\xc3", "\xc2\x1b\t", "\xe3\x81\x82\t\xc2"}) {
        for (const FieldTarget target : {FieldTarget::Pipe, FieldTarget::Terminal}) {
            std::string out;
            AppendField(out, bytes, target);
            EXPECT_EQ(out, FieldText(QString::fromUtf8(bytes), target).toStdString()) << bytes;
        }
    }
}
