#pragma once

#include "browse/PostingSpan.h"
#include "dialogs/TwipsDialog.h"

#include <optional>

class QCheckBox;
class QDateEdit;

namespace hmr {

class MessageBoxes;

// The dialog that asks for a span of posting days: a start day and an end
// day, each taken only while its check box is on. OK refuses an end before
// the start and stays open; the dialog is made once and only hidden between
// showings.
class frmSpan : public TwipsDialog
{
    Q_OBJECT
public:
    explicit frmSpan(MessageBoxes& boxes, QWidget* parent = nullptr);
    ~frmSpan() override;

    // Places the dialog at the owner's top-left corner, offers span (an end
    // it lacks shows the day of suggested, unchecked) and shows the dialog
    // modally. Returns the span confirmed with OK, nothing for Cancel, Esc
    // and the close box.
    std::optional<PostingSpan> ShowEx(QWidget* o_Owner, const PostingSpan& span,
                                      const PostingSpan& suggested = {});

    // The span the controls state now.
    PostingSpan span() const;
    // The text of the box that refuses an end before the start.
    static QString reversedSpanMessage();

    void cmdOK_Click();
    void cmdCancel_Click();

    QCheckBox* chkSince() const { return m_chkSince; }
    QCheckBox* chkUntil() const { return m_chkUntil; }
    QDateEdit* dtpSince() const { return m_dtpSince; }
    QDateEdit* dtpUntil() const { return m_dtpUntil; }

public slots:
    void reject() override;

private:
    void buildControls();

    MessageBoxes& m_boxes;
    QCheckBox* m_chkSince = nullptr;
    QCheckBox* m_chkUntil = nullptr;
    QDateEdit* m_dtpSince = nullptr;
    QDateEdit* m_dtpUntil = nullptr;
    std::optional<PostingSpan> m_result;
};

} // namespace hmr
