#pragma once

#include "forms/MessageBoxes.h"
#include "import/ImportRun.h"

#include <QString>

namespace hmr::cli {

// An import's progress on a terminal: the file's number of how many and the
// megabytes of it read, one line of standard error rewritten in place and
// ended before anything else is written. Nothing when standard error is not
// a terminal.
class TerminalImportProgress : public ImportRunHost
{
public:
    TerminalImportProgress();
    ~TerminalImportProgress() override;
    TerminalImportProgress(const TerminalImportProgress&) = delete;
    TerminalImportProgress& operator=(const TerminalImportProgress&) = delete;

    void setFileCount(const QString& text) override;
    void setFileBytesRead(qint64 bytes) override;
    // Ends the line, so that a box or report starts on a line of its own.
    void end();

private:
    const bool m_shown;
    bool m_open = false;
    QString m_count;
};

// The boxes of a run with a progress line: the line is ended first.
class ProgressEndingBoxes : public MessageBoxes
{
public:
    ProgressEndingBoxes(MessageBoxes& boxes, TerminalImportProgress& progress)
        : m_boxes(boxes), m_progress(progress)
    {}
    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override;
    MessageAnswer showDetailed(const QString& text, const QString& detail, const QString& title,
                               MessageIcon icon, MessageButtons buttons) override;
    QStringList chooseFiles(const QString& title, const QString& filter) override;

private:
    MessageBoxes& m_boxes;
    TerminalImportProgress& m_progress;
};

} // namespace hmr::cli
