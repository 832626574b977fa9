#include "ui/QtMessageBoxes.h"

#include "forms/WindowThread.h"
#include "import/LocalPath.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QUrl>
#include <algorithm>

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

// The width a box needs so that the window frame shows its whole title:
// the title in the title bar's (bold) font, and room on the bar for the
// frame's icon and buttons and the gaps between them. Qt cannot ask the
// window manager for its decorations, so the room is reckoned in lines of
// that font, enough for an icon and three buttons with their margins.
int titleBarWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int decorationLines = 7;
    return metrics.horizontalAdvance(title) + decorationLines * metrics.height();
}

// Keeps the box at least as wide as its title needs. The box sets its own
// fixed size from its layout each time it is shown, so the width goes in as
// a spacer across the layout's columns; it never passes half the screen,
// where the box would start wrapping its text.
void fitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    int width = titleBarWidth(box.windowTitle());
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() / 2);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

QWidget* QtMessageBoxes::owner() const
{
    if (m_parent)
        return m_parent;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // A window that is shown but not yet active (the window manager has not
    // got to it, as at start-up) still owns the box: it comes up over the
    // main window rather than in the middle of the screen.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) && window->isVisible())
            return window;
    }
    return nullptr;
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
    Q_ASSERT(OnWindowThread());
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
    fitTitle(box);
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
    Q_ASSERT(OnWindowThread());
    // The dialog opens in the folder the files chosen last came from. Its
    // choice is taken as URLs: names as text lose the bytes of a name that
    // is not UTF-8, which a URL keeps percent-encoded.
    const QList<QUrl> chosen = QFileDialog::getOpenFileUrls(
        owner(), title, m_lastFolder.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_lastFolder),
        dialogFilter(filter));
    QStringList paths;
    for (const QUrl& url : chosen) {
        const QString path = LocalPathOfChosenUrl(url);
        if (!path.isEmpty())
            paths << AbsoluteLocalPath(path);
    }
    if (!chosen.isEmpty())
        m_lastFolder = QFileInfo(chosen.front().toLocalFile()).absolutePath();
    return paths;
}

QString QtMessageBoxes::chooseSaveFile(const QString& title, const QString& filter,
                                       const QString& name)
{
    Q_ASSERT(OnWindowThread());
    const QString folder = m_lastSaveFolder.isEmpty() ? QDir::homePath() : m_lastSaveFolder;
    QFileDialog dialog(owner(), title, folder, dialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const qsizetype dot = filter.lastIndexOf(u'.');
    if (dot >= 0)
        dialog.setDefaultSuffix(filter.mid(dot + 1));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
    m_lastSaveFolder = QFileInfo(path).absolutePath();
    return path;
}

} // namespace hmr
