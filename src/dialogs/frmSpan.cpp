#include "dialogs/frmSpan.h"

#include "forms/MessageBoxes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>

namespace hmr {
namespace {

// The form, in twips, drawn like the condition dialog.
constexpr double DialogWidth = 4230;
constexpr double DialogHeight = 2070;
constexpr TwipsRect Frame{75, 150, 4065, 1290};
// Inside the frame.
constexpr TwipsRect SinceCheck{150, 375, 1300, 315};
constexpr TwipsRect SinceDate{1500, 375, 2400, 315};
constexpr TwipsRect UntilCheck{150, 825, 1300, 315};
constexpr TwipsRect UntilDate{1500, 825, 2400, 315};
// On the dialog.
constexpr TwipsRect OkButton{1500, 1575, 1200, 360};
constexpr TwipsRect CancelButton{2850, 1575, 1200, 360};

} // namespace

frmSpan::frmSpan(MessageBoxes& boxes, QWidget* parent)
    : TwipsDialog(DialogWidth, DialogHeight, parent), m_boxes(boxes)
{
    setObjectName(QStringLiteral("frmSpan"));
    setWindowTitle(QStringLiteral("期間で絞り込み"));
    buildControls();
}

frmSpan::~frmSpan() = default;

QString frmSpan::reversedSpanMessage()
{
    return QStringLiteral("終了日が開始日より前です。期間を指定し直して下さい");
}

void frmSpan::buildControls()
{
    auto* frame = new QGroupBox(QStringLiteral("投稿日の期間（両端の日を含みます）"), this);
    frame->setObjectName(QStringLiteral("fraSpan"));
    place(frame, Frame);

    const auto row = [&](const QString& caption, const QString& name, const TwipsRect& checkRect,
                         const TwipsRect& dateRect, QCheckBox*& check, QDateEdit*& date) {
        check = new QCheckBox(caption, frame);
        check->setObjectName(QStringLiteral("chk") + name);
        place(check, checkRect);
        date = new QDateEdit(frame);
        date->setObjectName(QStringLiteral("dtp") + name);
        date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        date->setCalendarPopup(true);
        date->setEnabled(false);
        place(date, dateRect);
        connect(check, &QCheckBox::toggled, date, &QWidget::setEnabled);
    };
    row(QStringLiteral("開始日"), QStringLiteral("Since"), SinceCheck, SinceDate, m_chkSince,
        m_dtpSince);
    row(QStringLiteral("終了日"), QStringLiteral("Until"), UntilCheck, UntilDate, m_chkUntil,
        m_dtpUntil);

    addOkCancelButtons(
        OkButton, CancelButton, [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); });
}

std::optional<PostingSpan> frmSpan::ShowEx(QWidget* o_Owner, const PostingSpan& span,
                                           const PostingSpan& suggested)
{
    if (o_Owner)
        move(o_Owner->window()->frameGeometry().topLeft());
    const auto offer = [](QCheckBox* check, QDateEdit* edit, const std::optional<QDate>& date,
                          const std::optional<QDate>& fallback) {
        check->setChecked(date.has_value());
        edit->setEnabled(date.has_value());
        edit->setDate(date.value_or(fallback.value_or(QDate::currentDate())));
    };
    offer(m_chkSince, m_dtpSince, span.since, suggested.since);
    offer(m_chkUntil, m_dtpUntil, span.until, suggested.until);
    m_result.reset();
    m_chkSince->setFocus();
    exec();
    return m_result;
}

PostingSpan frmSpan::span() const
{
    PostingSpan chosen;
    if (m_chkSince->isChecked())
        chosen.since = m_dtpSince->date();
    if (m_chkUntil->isChecked())
        chosen.until = m_dtpUntil->date();
    return chosen;
}

void frmSpan::cmdOK_Click()
{
    const PostingSpan chosen = span();
    if (chosen.isReversed()) {
        m_boxes.notice(reversedSpanMessage(), MessageIcon::Exclamation);
        m_dtpUntil->setFocus();
        return;
    }
    m_result = chosen;
    accept();
}

void frmSpan::cmdCancel_Click()
{
    m_result.reset();
    QDialog::reject();
}

void frmSpan::reject()
{
    cmdCancel_Click();
}

} // namespace hmr
