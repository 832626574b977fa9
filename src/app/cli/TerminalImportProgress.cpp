#include "cli/TerminalImportProgress.h"

#include "cli/CliOutput.h"

namespace hmr::cli {

TerminalImportProgress::TerminalImportProgress() : m_shown(ErrIsTerminal()) {}

TerminalImportProgress::~TerminalImportProgress()
{
    end();
}

void TerminalImportProgress::setFileCount(const QString& text)
{
    m_count = text;
    if (text.isEmpty())
        end();
}

void TerminalImportProgress::setFileBytesRead(qint64 bytes)
{
    if (!m_shown || m_count.isEmpty())
        return;
    WriteErr(QStringLiteral("\r%1 %2 MB").arg(m_count).arg(double(bytes) / 1e6, 0, 'f', 1));
    m_open = true;
}

void TerminalImportProgress::end()
{
    if (m_open)
        WriteErr(QStringLiteral("\n"));
    m_open = false;
}

MessageAnswer ProgressEndingBoxes::show(const QString& text, const QString& title, MessageIcon icon,
                                        MessageButtons buttons)
{
    m_progress.end();
    return m_boxes.show(text, title, icon, buttons);
}

MessageAnswer ProgressEndingBoxes::showDetailed(const QString& text, const QString& detail,
                                                const QString& title, MessageIcon icon,
                                                MessageButtons buttons)
{
    m_progress.end();
    return m_boxes.showDetailed(text, detail, title, icon, buttons);
}

QStringList ProgressEndingBoxes::chooseFiles(const QString& title, const QString& filter)
{
    return m_boxes.chooseFiles(title, filter);
}

} // namespace hmr::cli
