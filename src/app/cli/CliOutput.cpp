#include "cli/CliOutput.h"

#include "cli/TextEscapes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace hmr::cli {
namespace {

[[noreturn]] void throwOutputFailure(int error)
{
    // An error flag left by an earlier write can bring errno 0 here; EIO then keeps the reason
    // from reading as success.
    throw OutputFailure(QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
}

} // namespace

QString OutputFailure::message() const
{
    return QStringLiteral("標準出力に書き込めません。（%1）").arg(m_reason);
}

void WriteOut(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    WriteOutUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void WriteOutUtf8(std::string_view bytes)
{
    // Cleared so that a stale value from an unrelated call is not reported as the reason.
    errno = 0;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // The stream buffers, so an earlier write may fail only now, and its
    // error flag stays set.
    if (written != bytes.size() || std::ferror(stdout))
        throwOutputFailure(errno);
}

void FinishOut()
{
    errno = 0;
    // The flush can succeed with nothing left to write although an earlier write failed, hence the
    // flag is checked too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throwOutputFailure(errno);
}

void WriteErr(const QString& text)
{
    // Messages quote file names and lines of past-log files: on a terminal
    // their control characters are shown escaped (the progress line's CR
    // is a line end and stays).
    const QByteArray utf8 = (ErrIsTerminal() ? TerminalText(text) : text).toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

bool OutIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

bool ErrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace hmr::cli
