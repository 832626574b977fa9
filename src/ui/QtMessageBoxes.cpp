/*
 * Shows modal Qt message boxes and a dialog for opening several files, and turns Qt's results into
 * the program's own answer values. The plain call runs through the detailed one with an empty
 * detail, so icon, title, buttons and answer are settled in one place. Both kinds of dialog look
 * up their owner window anew at each call. The folder of the last choice is the one thing kept
 * between calls, and a cancelled dialog leaves it as it was.
 */
#include "ui/QtMessageBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace hmr {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QWidget* QtMessageBoxes::owner() const
{
    // The guarded pointer turns null once the parent is destroyed, so a dead parent falls back to
    // the active window. That may be null too, and the dialog then has no owner.
    if (m_parent)
        return m_parent;
    return QApplication::activeWindow();
}

MessageAnswer QtMessageBoxes::show(const QString& text, const QString& title, MessageIcon icon,
                                   MessageButtons buttons)
{
    return showDetailed(text, QString(), title, icon, buttons);
}

MessageAnswer QtMessageBoxes::showDetailed(const QString& text, const QString& detail,
                                           const QString& title, MessageIcon icon,
                                           MessageButtons buttons)
{
    QMessageBox box(boxIcon(icon), title.isEmpty() ? applicationTitle() : title, text,
                    QMessageBox::NoButton, owner());
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    // The first button is the default one; Escape answers with the last.
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        // Closed some other way: the answer of the escape button.
        return buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
               : buttons == MessageButtons::YesNo  ? MessageAnswer::No
                                                   : MessageAnswer::Ok;
    }
}

QString QtMessageBoxes::dialogFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Description and patterns are taken in twos: "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt
    // *.log);;All (*.*)". A last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        entries << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

QStringList QtMessageBoxes::chooseFiles(const QString& title, const QString& filter)
{
    // The dialog opens in the folder the files chosen last came from.
    const QStringList chosen =
        QFileDialog::getOpenFileNames(owner(), title, m_lastFolder, dialogFilter(filter));
    QStringList paths;
    for (const QString& file : chosen)
        paths << QFileInfo(file).absoluteFilePath();
    // The list is empty after a cancel; the test keeps front() off an empty list and the
    // remembered folder unchanged.
    if (!paths.isEmpty())
        m_lastFolder = QFileInfo(paths.front()).absolutePath();
    return paths;
}

} // namespace hmr
