#pragma once

#include "forms/MessageBoxes.h"

#include <QPointer>
#include <QWidget>

namespace hmr {

// The message boxes and the file-open dialog on screen. A box is owned by the
// given parent window or, when none was given, by the active window, else by
// the shown main window; it is wide enough for its whole title.
class QtMessageBoxes : public MessageBoxes
{
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}

    void setParent(QWidget* parent) { m_parent = parent; }

    MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                       MessageButtons buttons) override;
    // The detail goes to the box's details, shown on request and copyable.
    MessageAnswer showDetailed(const QString& text, const QString& detail, const QString& title,
                               MessageIcon icon, MessageButtons buttons) override;
    // The chosen files as local paths (LocalPath.h), their bytes kept where
    // the dialog gives them as URLs.
    QStringList chooseFiles(const QString& title, const QString& filter) override;
    QString fileFolder() const override { return m_lastFolder; }
    void setFileFolder(const QString& folder) override { m_lastFolder = folder; }
    // The save dialog, in the folder of the file chosen last (at first the
    // home folder); a name typed without an extension gets the filter's.
    QString chooseSaveFile(const QString& title, const QString& filter,
                           const QString& name) override;
    // Where the next file dialog opens.
    const QString& lastFolder() const { return m_lastFolder; }

    // A filter of description|pattern pairs ("*.txt|*.txt") in the form the
    // file dialog reads ("*.txt (*.txt)"); a filter without "|" is kept.
    static QString dialogFilter(const QString& filter);

private:
    QWidget* owner() const;

    QPointer<QWidget> m_parent;
    // The folder of the files chosen last; empty before the first choice.
    QString m_lastFolder;
    // The folder of the file saved last.
    QString m_lastSaveFolder;
};

} // namespace hmr
