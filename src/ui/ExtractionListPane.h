#pragma once

#include "browse/ExtractionCondition.h"
#include "browse/ExtractionList.h"
#include "browse/PostCounts.h"
#include "ui/ExtractionListModel.h"
#include "ui/PaneTreeView.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class QPoint;
class QWidget;

namespace hmr {

class Database;
class ImageList;
class MessageBoxes;
class frmFilter;
class frmSpan;
class PostChartDialog;

// What the extraction list takes from the main window: the condition
// dialog, the message pane's selection, the toolbar buttons, the status-bar
// panels, the wait panel, the shared flags and the operations of the other
// panes.
class ExtractionHost
{
public:
    virtual ~ExtractionHost() = default;

    virtual frmFilter& filterDialog() = 0;
    // The owner of the condition dialog.
    virtual QWidget* ownerWindow() = 0;
    // The text selected in the message pane; empty when nothing is selected.
    virtual QString messageSelection() const = 0;
    virtual MessageBoxes& messageBoxes() = 0;

    // Repaints the window at once.
    virtual void repaintWindow() = 0;
    // The toolbar buttons Read, Cancel and Filter.
    virtual void setButtonsEnabled(bool read, bool cancel, bool filter) = 0;
    // The hourglass pointer on or off.
    virtual void setWaitPointer(bool wait) = 0;
    // The status-bar panels FileCount and Info.
    virtual void setFileCountText(const QString& text) = 0;
    virtual void setInfoText(const QString& text) = 0;
    // picWait shown (and painted at once) or hidden.
    virtual void setWaitPanelVisible(bool visible) = 0;
    // Lets the pending events of the event loop run once.
    virtual void yieldToEvents() = 0;
    // Runs the store read of an extraction and returns when it has ended;
    // the window runs it off its thread while it repaints.
    virtual void runStoreWork(const std::function<void()>& work) { work(); }

    virtual bool isBusy() const = 0;
    virtual bool isSyncOn() const = 0;
    // The message (category, number) in the message pane.
    virtual void showMessage(const QString& category, qint32 number) = 0;
    // The same for a message of the list, the hits of the extraction's
    // phrases marked.
    virtual void showListedMessage(const QString& category, qint32 number,
                                   const ConditionPhrases& phrases)
    {
        (void)phrases;
        showMessage(category, number);
    }
    // The message's tree node opened to, selected and scrolled into view.
    virtual void revealInTree(const QString& category, qint32 number) = 0;
    // The Search menu as a pop-up at a screen position.
    virtual void popupSearchMenu(const QPoint& globalPos) = 0;
};

// The extraction list lsvLog as the main window drives it: six columns in
// report form over an item model of compact rows, filled from an extraction
// in one step, sorted once per header click, a row click or a move of the
// current row by key showing the message (and revealing it in the tree while
// the Sync flag is on), the Search menu as its context menu. Each column is
// at least as wide as its design width, its header and its widest text, and
// the list scrolls sideways when they do not fit; when they leave room, the
// title column takes it, so the columns span the whole list and the poster,
// date and reply columns stay together at its right.
class ExtractionListPane : public QObject
{
    Q_OBJECT
public:
    enum Role
    {
        KeyRole = ExtractionListModel::KeyRole, // the message key, QString
    };

    // Sets up lsvLog's columns; the rows and header icons take their pictures
    // from images (the small tree and list images until applyImages).
    ExtractionListPane(PaneTreeView* lsvLog, ExtractionHost& host, const ImageList& images,
                       QObject* parent = nullptr);
    ~ExtractionListPane() override;

    // Asks for a condition and, unless the dialog was cancelled, replaces the
    // list's rows with the messages that match it. The panels report the
    // condition and the count in every case, a store error included.
    void ShowExtraction();
    // The same for every message of a poster (BuildPosterStatement), with
    // no dialog; the Info panel says posterInfoText. An empty name changes
    // nothing.
    void showPosterExtraction(const QString& poster);
    static QString posterInfoText(const QString& poster);
    // The poster of the list's current row; empty with no current row or
    // a row without one.
    QString currentPoster() const;

    // Asks for a span of posting days and narrows the list to the messages
    // of the latest extraction posted in it (applySpan); Cancel changes
    // nothing.
    void narrowBySpan();
    // Shows only the rows whose dates lie in span, from the rows the list
    // holds (an open span shows them all again), and says so in the panels.
    void applySpan(const PostingSpan& span);
    // The rows shown as a bar chart of messages per month or day, in a
    // modal window; a click on a bar narrows the list to its period.
    void showPostChart();
    // The chart's window while it is shown.
    PostChartDialog* chartDialog() const { return m_chartDialog; }
    // The rows shown counted per period (without one, as the chart counts).
    PostCounts shownCounts(std::optional<CountPeriod> period = std::nullopt) const;
    // The Info panel's text after a span is applied.
    static QString spanInfoText(const PostingSpan& span);

    // Appends rows in one step, in their order.
    void addRows(const ExtractionRows& rows);
    // Replaces every row.
    void setRows(ExtractionRows rows);
    // Removes every row.
    void clear();

    // The pictures of another image list for the keyed headers and every
    // row, at its size (the large-icon mode and back).
    void applyImages(const ImageList& images);

    // A header click: flips the order and sorts once by that column.
    void ColumnClick(int column);
    // Sorts the rows once by the texts of a column (SortedRows), leaving the
    // sort state as it is; the current row, the selection and the scroll
    // position are kept.
    void sortRows(int column, Qt::SortOrder order);
    // A row click: shows the message, and reveals it while Sync is on.
    void ItemClick(const QModelIndex& item);
    // Makes the row delta places from the current one current and shows it
    // as a click does; false, with nothing changed, when there is no such
    // row or no current one.
    bool stepRow(int delta);
    // The phrases of the latest extraction, whose hits a shown row marks.
    const ConditionPhrases& phrases() const { return m_phrases; }
    // The condition of the latest extraction, as it was confirmed
    // (投稿者「NAME」 for one by poster).
    const QString& condition() const { return m_condition; }

    // Widens the columns to their headers and widest texts in the list's
    // font, never below their design widths, and lets the title column fill
    // the width left over.
    void fitColumns();

    const ExtractionSort& sortState() const { return m_sort; }
    PaneTreeView* lsvLog() const { return m_list; }
    ExtractionListModel& model() const { return *m_model; }
    // The rows shown, those the view has not scrolled to included.
    int rowCount() const { return m_model->shownCount(); }
    // The row shown at a position (the view told of the rows up to it), and
    // its text in a column.
    QModelIndex item(int row, int column = 0) const { return m_model->reach(row, column); }
    QString text(int row, int column) const;
    static QString itemKey(const QModelIndex& item);

    // The text of the Info panel while the rows are read.
    static QString loadingText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An extraction once its statement is known: the list emptied, the
    // statement's rows read into it, the panels set; condition is what
    // condition() gives from then on.
    void fill(const QString& statement, const QString& condition, const QString& infoText);
    // Widens the title column over the width the others leave in the list,
    // or gives it back its fitted width when they leave none.
    void fillWidth();

    PaneTreeView* m_list;
    ExtractionListModel* m_model;
    ExtractionHost& m_host;
    ExtractionSort m_sort;
    ConditionPhrases m_phrases;
    // The title column's width as fitted to its texts.
    int m_titleFitted = 0;
    bool m_filling = false;
    QString m_condition;
    frmSpan* m_spanDialog = nullptr;
    PostChartDialog* m_chartDialog = nullptr;
};

} // namespace hmr
