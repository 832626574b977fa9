#include "cli/CliMessageBoxes.h"

#include <cstdio>

namespace hmr::cli {
namespace {

void write(std::FILE* stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
}

} // namespace

void writeOut(const QString& text)
{
    write(stdout, text);
}

void writeErr(const QString& text)
{
    write(stderr, text);
}

MessageAnswer CliMessageBoxes::show(const QString& text, const QString& title, MessageIcon icon,
                                    MessageButtons buttons)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An error box carries its number as the title; keep it with the text.
    if (icon == MessageIcon::Critical && title != applicationTitle())
        writeErr(QStringLiteral("[%1] ").arg(title));
    writeErr(lines + u'\n');
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

QStringList CliMessageBoxes::chooseFiles(const QString&, const QString&)
{
    return {};
}

} // namespace hmr::cli
