#pragma once

#include "dialogs/TwipsDialog.h"

#include <QString>
#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace hmr {

class MessageBoxes;

// The extraction-condition dialog: search phrases joined by AND and OR,
// grouped with parentheses, searched for in the messages' titles or in their
// contents. OK turns the condition into the statement over LOG that the
// extraction list runs. The dialog is made once and only hidden between
// showings, so the condition, the field searched and the keep-caret flag
// carry over.
class frmFilter : public TwipsDialog
{
    Q_OBJECT
public:
    explicit frmFilter(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~frmFilter() override;

    // The condition as last confirmed with OK, or as set by the caller to
    // offer it at the next showing. OK stores it exactly as typed.
    QString Filter() const { return m_filter; }
    void setFilter(const QString& o_Filter) { m_filter = o_Filter; }

    // Places the dialog at the owner's top-left corner, offers Filter as the
    // condition and shows the dialog modally. Returns the statement built by
    // OK, or an empty text for Cancel, Esc and the close box.
    QString ShowEx(QWidget* o_Owner);

    // Set by the AND and OR buttons just before they give the focus to the
    // condition box, so that the box keeps its caret at the end instead of
    // selecting its whole text. Cleared by the next focus entry into the box;
    // the release of a mouse button on AND or OR sets it again after the
    // click has moved the focus, so it stays set until the next entry.
    bool keepCaret() const { return m_keepCaret; }

    // Events.
    void cmdAndOr_Click(int index);
    void cmdAndOr_MouseUp(int index);
    void txtFilter_GotFocus();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The controls.
    QGroupBox* fraFilter() const { return m_fraFilter; }
    QRadioButton* optFilter(int index) const { return m_optFilter.at(std::size_t(index)); }
    QLineEdit* txtFilter() const { return m_txtFilter; }
    QPushButton* cmdAndOr(int index) const { return m_cmdAndOr.at(std::size_t(index)); }

public slots:
    // Esc: the same as Cancel.
    void reject() override;

protected:
    // The close box hides the dialog, which keeps its state; ShowEx then
    // returns an empty text.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    // Gives the focus to the condition box. When it has the focus already no
    // focus change happens, so the keep-caret flag, meant for that change,
    // is cleared here.
    void focusConditionBox();

    MessageBoxes& m_boxes;

    QString m_filter;
    QString m_result;
    bool m_keepCaret = false;
    // The condition box lost the focus because the dialog's window did.
    bool m_focusLeftWithWindow = false;
    bool m_loaded = false;

    QGroupBox* m_fraFilter = nullptr;
    std::array<QRadioButton*, 2> m_optFilter{};
    QLineEdit* m_txtFilter = nullptr;
    std::array<QPushButton*, 2> m_cmdAndOr{};
};

} // namespace hmr
