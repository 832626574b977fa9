#pragma once

#include <QString>
#include <QStringList>

namespace hmr {

enum class MessageIcon
{
    None,
    Information,
    Exclamation,
    Critical,
    Question
};
enum class MessageButtons
{
    Ok,
    OkCancel,
    YesNo
};
enum class MessageAnswer
{
    Ok,
    Cancel,
    Yes,
    No
};

// Every question and notice the program shows, and the file dialogs, go
// through this one seam: the windows implement it with real boxes, the tests
// script the answers and read back what was shown, and the command line
// writes the texts to standard error.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    // The title of a box that names none.
    static QString applicationTitle() { return QStringLiteral("HMR"); }

    virtual MessageAnswer show(const QString& text, const QString& title, MessageIcon icon,
                               MessageButtons buttons) = 0;
    // A box with a detail text kept apart from its text: the engine's own
    // words behind a store error, for a user who reports the fault. Without
    // a box that can hold it, the detail follows the text in brackets.
    virtual MessageAnswer showDetailed(const QString& text, const QString& detail,
                                       const QString& title, MessageIcon icon,
                                       MessageButtons buttons)
    {
        return show(detail.isEmpty() ? text : text + u'（' + detail + u'）', title, icon, buttons);
    }

    // Several existing files chosen by the user, as full paths; empty when
    // the dialog was cancelled.
    virtual QStringList chooseFiles(const QString& title, const QString& filter) = 0;
    // The folder the file-open dialog opens in: the one the files chosen
    // last came from, which the caller may keep between runs. Empty before
    // any choice; a seam without a dialog keeps none.
    virtual QString fileFolder() const { return {}; }
    virtual void setFileFolder(const QString& folder) { (void)folder; }
    // A file for the program to write, chosen by the user as a full path,
    // the dialog proposing name (a file already there replaced only once the
    // user agreed); empty when the dialog was cancelled. Where no dialog can
    // be shown, nothing is chosen.
    virtual QString chooseSaveFile(const QString& title, const QString& filter, const QString& name)
    {
        (void)title;
        (void)filter;
        (void)name;
        return {};
    }

    MessageAnswer notice(const QString& text, MessageIcon icon = MessageIcon::Information)
    {
        return show(text, applicationTitle(), icon, MessageButtons::Ok);
    }
    MessageAnswer ask(const QString& text, MessageButtons buttons,
                      MessageIcon icon = MessageIcon::Information)
    {
        return show(text, applicationTitle(), icon, buttons);
    }
    // An engine error: its description as the text, its number as the title,
    // the engine's own text (if any) as the detail.
    void error(int number, const QString& description, const QString& detail = {})
    {
        showDetailed(description, detail, QString::number(number), MessageIcon::Critical,
                     MessageButtons::Ok);
    }
};

} // namespace hmr
