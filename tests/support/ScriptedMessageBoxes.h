#pragma once

#include "forms/MessageBoxes.h"

#include <QList>
#include <QStringList>
#include <deque>

namespace hmr::test {

// A message-box double: answers questions from a queue (the first button's
// answer when the queue is empty), hands out queued file choices, and records
// every box shown.
class ScriptedMessageBoxes : public MessageBoxes
{
public:
    struct Shown
    {
        QString text;
        QString title;
        MessageIcon icon;
        MessageButtons buttons;
        QString detail; // the detail text kept apart from the text
    };

    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override;
    MessageAnswer showDetailed(const QString& text, const QString& detail, const QString& title,
                               MessageIcon icon, MessageButtons buttons) override;
    QStringList chooseFiles(const QString& title, const QString& filter) override;
    QString chooseSaveFile(const QString& title, const QString& filter,
                           const QString& name) override;

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    void queueFiles(QStringList files) { m_files.push_back(std::move(files)); }
    // The next save dialog's choice; none (cancelled) when nothing is queued.
    void queueSaveFile(QString path) { m_saveFiles.push_back(std::move(path)); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

    // Where the next file dialog would open: the folder given, or that of
    // the first file the last dialog returned; where the last one opened.
    QString fileFolder() const override { return folder; }
    void setFileFolder(const QString& value) override { folder = value; }
    QString folder;
    QString lastDialogFolder;

    // The title and filter of the last file dialog.
    QString lastDialogTitle;
    QString lastDialogFilter;
    int dialogCount = 0;
    // The name the last save dialog proposed, and how many were shown.
    QString lastSaveName;
    int saveDialogCount = 0;

private:
    std::deque<MessageAnswer> m_answers;
    std::deque<QStringList> m_files;
    std::deque<QString> m_saveFiles;
    QList<Shown> m_shown;
    QString m_detail; // of the box showDetailed is showing
};

} // namespace hmr::test
