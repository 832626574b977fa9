#pragma once

#include <QString>
#include <exception>
#include <string_view>

namespace hmr::cli {

// The command line's two streams, written as UTF-8. Standard output carries a
// command's result, so a write to it that fails (a full disk, /dev/full, a
// closed descriptor) ends the command: WriteOut and FinishOut throw
// OutputFailure with the system's reason. Standard error carries messages;
// a failure there has nowhere to be told and is let go.

class OutputFailure : public std::exception
{
public:
    explicit OutputFailure(QString reason) : m_reason(std::move(reason)) {}
    // The message for standard error, the system's reason included.
    QString message() const;
    const char* what() const noexcept override { return "standard output failed"; }

private:
    QString m_reason;
};

void WriteOut(const QString& text);
// Writes bytes that are UTF-8 already as they stand.
void WriteOutUtf8(std::string_view bytes);
// Flushes standard output and checks that everything written reached it.
void FinishOut();

// Whether standard output is a terminal (show's --color=auto colours then).
bool OutIsTerminal();

void WriteErr(const QString& text);
// Whether standard error is a terminal (progress lines go there only then).
bool ErrIsTerminal();

} // namespace hmr::cli
