#include "dialogs/frmFilter.h"

#include "forms/ExtractionStatement.h"
#include "forms/MessageBoxes.h"
#include "forms/Twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>

namespace hmr {
namespace {

// The form design, in twips.
constexpr double DialogWidth = 6030;
constexpr double DialogHeight = 2070;
constexpr TwipsRect Frame{75, 150, 5865, 1290};
// Inside the frame.
constexpr std::array<TwipsRect, 2> FieldOptions{{{150, 375, 1455, 360}, {1650, 375, 1300, 360}}};
constexpr TwipsRect ConditionBox{150, 750, 4515, 315};
constexpr std::array<TwipsRect, 2> AndOrButtons{{{4650, 750, 540, 315}, {5175, 750, 540, 315}}};
// On the dialog.
constexpr TwipsRect OkButton{3300, 1575, 1300, 360};
constexpr TwipsRect CancelButton{4650, 1575, 1300, 360};
// Pixels between two options widened to their captions.
constexpr int OptionGap = 6;

QString itemName(const char* array, int index)
{
    return QString::fromLatin1(array) + u'_' + QString::number(index);
}

// The condition box. On its own a line edit selects its whole text when
// Tab brings the focus in; here the dialog alone decides about the
// selection: the box comes back with the caret and selection it had, and
// then entered is called.
class ConditionEdit : public QLineEdit
{
public:
    ConditionEdit(QWidget* parent, std::function<void(QFocusEvent*)> entered)
        : QLineEdit(parent), m_entered(std::move(entered))
    {}

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        const int caret = cursorPosition();
        const int start = selectionStart();
        const int length = int(selectedText().size());
        QLineEdit::focusInEvent(event);
        if (start >= 0 && length > 0) {
            setSelection(start, length);
        } else {
            deselect();
            setCursorPosition(caret);
        }
        m_entered(event);
    }

private:
    std::function<void(QFocusEvent*)> m_entered;
};

} // namespace

frmFilter::frmFilter(MessageBoxes& boxes, QWidget* parent)
    : TwipsDialog(DialogWidth, DialogHeight, parent), m_boxes(boxes)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("抽出条件入力"));
    buildControls();
}

frmFilter::~frmFilter() = default;

void frmFilter::buildControls()
{
    m_fraFilter = new QGroupBox(QStringLiteral("複数条件の抽出には[AND][OR]を使用します"), this);
    m_fraFilter->setObjectName(QStringLiteral("fraFilter"));
    place(m_fraFilter, Frame);

    const std::array<QString, 2> fieldCaptions{QStringLiteral("タイトルで抽出"),
                                               QStringLiteral("内容で抽出")};
    for (int n = 0; n < 2; ++n) {
        auto* option = new QRadioButton(fieldCaptions[std::size_t(n)], m_fraFilter);
        option->setObjectName(itemName("optFilter", n));
        const TwipsRect& r = FieldOptions[std::size_t(n)];
        place(option, r);
        m_optFilter[std::size_t(n)] = option;
    }
    m_optFilter[0]->setChecked(true);
    // The design's widths fit the small font it was drawn with; with a larger
    // one an option is widened to its caption and the next moved along, so no
    // caption is cut off.
    int right = -1;
    for (QRadioButton* option : m_optFilter) {
        QRect area = option->geometry();
        if (right >= 0)
            area.moveLeft(std::max(area.left(), right + OptionGap));
        area.setWidth(std::max(area.width(), option->sizeHint().width()));
        option->setGeometry(area);
        right = area.right();
    }

    m_txtFilter = new ConditionEdit(m_fraFilter, [this](QFocusEvent* event) {
        // Switching to another window and back is no focus change within the
        // dialog: the box keeps its selection then.
        if (event->reason() != Qt::ActiveWindowFocusReason || !m_focusLeftWithWindow)
            txtFilter_GotFocus();
        m_focusLeftWithWindow = false;
    });
    m_txtFilter->setObjectName(QStringLiteral("txtFilter"));
    place(m_txtFilter, ConditionBox);
    m_txtFilter->installEventFilter(this);

    const std::array<QString, 2> operatorCaptions{QStringLiteral("&AND"), QStringLiteral("&OR")};
    for (int n = 0; n < 2; ++n) {
        auto* button = new QPushButton(operatorCaptions[std::size_t(n)], m_fraFilter);
        button->setObjectName(itemName("cmdAndOr", n));
        // Enter on the button while it has the focus presses it; elsewhere
        // Enter presses OK.
        button->setAutoDefault(true);
        const TwipsRect& r = AndOrButtons[std::size_t(n)];
        place(button, r);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, n] { cmdAndOr_Click(n); });
        m_cmdAndOr[std::size_t(n)] = button;
    }

    addOkCancelButtons(
        OkButton, CancelButton, [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); });

    // The condition box is where the dialog first opens; the buttons put the
    // focus back there before the dialog hides, so it opens there each time.
    m_txtFilter->setFocus();
}

QString frmFilter::ShowEx(QWidget* o_Owner)
{
    // At the owner's top-left corner; the first call loads the dialog,
    // which empties the condition box.
    if (o_Owner)
        move(o_Owner->window()->frameGeometry().topLeft());
    if (!m_loaded)
        Form_Load();
    // No statement until OK builds one; the box offers the condition last
    // confirmed (or set by the caller).
    m_result.clear();
    m_txtFilter->setText(m_filter);
    m_focusLeftWithWindow = false;
    // Modal until hidden; the statement OK built, or empty after Cancel.
    exec();
    return m_result;
}

void frmFilter::Form_Load()
{
    m_loaded = true;
    m_txtFilter->clear();
}

void frmFilter::focusConditionBox()
{
    if (m_txtFilter->hasFocus())
        m_keepCaret = false;
    else
        m_txtFilter->setFocus(Qt::OtherFocusReason);
}

void frmFilter::cmdAndOr_Click(int index)
{
    // At the end of the text, wherever the caret stands and whatever is
    // selected.
    m_txtFilter->setText(m_txtFilter->text() +
                         (index == 0 ? QStringLiteral(" AND ") : QStringLiteral(" OR ")));
    m_txtFilter->setCursorPosition(int(m_txtFilter->text().size()));
    m_keepCaret = true;
    focusConditionBox();
}

void frmFilter::cmdAndOr_MouseUp(int index)
{
    (void)index;
    // After a click the box has the focus already: the flag stays set for
    // the next time the focus enters the box.
    m_keepCaret = true;
    if (!m_txtFilter->hasFocus())
        m_txtFilter->setFocus(Qt::OtherFocusReason);
}

void frmFilter::txtFilter_GotFocus()
{
    if (!m_keepCaret)
        m_txtFilter->selectAll();
    m_keepCaret = false;
}

void frmFilter::cmdOK_Click()
{
    // The focus goes to OK first; an empty condition is refused with a box
    // and the dialog stays open.
    cmdOK()->setFocus(Qt::OtherFocusReason);
    const QString condition = m_txtFilter->text();
    if (IsEmptyCondition(condition)) {
        m_boxes.notice(EmptyConditionMessage(), MessageIcon::Exclamation);
        focusConditionBox();
        return;
    }
    // The condition is kept as typed, and the statement is built from it
    // over the title or the content, as the option says.
    m_filter = condition;
    const ExtractionField field =
        m_optFilter[0]->isChecked() ? ExtractionField::Title : ExtractionField::Content;
    m_result = BuildExtractionStatement(condition, field);
    // The focus back in the condition box, then the dialog hides and
    // ShowEx returns the statement.
    focusConditionBox();
    accept();
}

void frmFilter::cmdCancel_Click()
{
    m_result.clear();
    focusConditionBox();
    QDialog::reject();
}

void frmFilter::reject()
{
    cmdCancel_Click();
}

void frmFilter::closeEvent(QCloseEvent* event)
{
    m_result.clear();
    if (isVisible())
        QDialog::reject();
    event->accept();
}

bool frmFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_txtFilter && event->type() == QEvent::FocusOut) {
        m_focusLeftWithWindow =
            static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int n = 0; n < 2; ++n) {
            if (watched != m_cmdAndOr[std::size_t(n)])
                continue;
            // After the button has taken the release: moving the focus away
            // first would cancel its click.
            QTimer::singleShot(0, this, [this, n] { cmdAndOr_MouseUp(n); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace hmr
