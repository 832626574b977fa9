#include "support/ScriptedMessageBoxes.h"

#include <utility>

namespace hmr::test {

MessageAnswer ScriptedMessageBoxes::show(const QString& text, const QString& title,
                                         MessageIcon icon, MessageButtons buttons)
{
    // std::exchange empties m_detail as it is recorded, so a plain box after a detailed one
    // carries no detail.
    m_shown.append({text, title, icon, buttons, std::exchange(m_detail, QString())});
    if (!m_answers.empty()) {
        const MessageAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::Yes;
    }
    return MessageAnswer::Ok;
}

QStringList ScriptedMessageBoxes::chooseFiles(const QString& title, const QString& filter)
{
    ++dialogCount;
    lastDialogTitle = title;
    lastDialogFilter = filter;
    lastDialogFolder = folder;
    if (m_files.empty())
        return {};
    QStringList files = m_files.front();
    m_files.pop_front();
    if (!files.isEmpty())
        folder = files.front().section(u'/', 0, -2);
    return files;
}

QString ScriptedMessageBoxes::chooseSaveFile(const QString& title, const QString& filter,
                                             const QString& name)
{
    ++saveDialogCount;
    lastDialogTitle = title;
    lastDialogFilter = filter;
    lastSaveName = name;
    if (m_saveFiles.empty())
        return {};
    QString path = m_saveFiles.front();
    m_saveFiles.pop_front();
    return path;
}

QStringList ScriptedMessageBoxes::texts() const
{
    QStringList result;
    for (const Shown& box : m_shown)
        result.append(box.text);
    return result;
}

} // namespace hmr::test

namespace hmr::test {

MessageAnswer ScriptedMessageBoxes::showDetailed(const QString& text, const QString& detail,
                                                 const QString& title, MessageIcon icon,
                                                 MessageButtons buttons)
{
    // Through show(), so that a double made from this one sees every box.
    m_detail = detail;
    return show(text, title, icon, buttons);
}

} // namespace hmr::test
