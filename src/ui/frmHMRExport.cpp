// The main window's export: the thread of the message in the pane, or every
// message of the extraction list, saved as one web page.
#include "browse/ExportFile.h"
#include "browse/MessageExport.h"
#include "core/ProgressHost.h"
#include "forms/MessageBoxes.h"
#include "store/BackgroundIndexer.h"
#include "store/StoreHandles.h"
#include "ui/ExtractionListPane.h"
#include "ui/MessageHitMarks.h"
#include "ui/ThreadPane.h"
#include "ui/frmHMR.h"

#include <QTextDocument>
#include <QTextEdit>

namespace hmr {
namespace {

QString nothingToExport()
{
    return QStringLiteral("エクスポートするメッセージがありません。");
}

// The name the save dialog proposes for a thread: its category and number,
// with what a file name cannot hold replaced.
QString threadFileName(const QString& category, qint32 number)
{
    QString name = category + u'_' + QString::number(number) + QStringLiteral(".html");
    name.replace(u'/', u'_');
    name.replace(QChar(u'\0'), u'_');
    return name;
}

} // namespace

void frmHMR::exportCommand()
{
    if (!StoreDatabase)
        return;
    const IndexerPause pause(m_indexer);
    // The pane shows a message, or the whole-thread view over it a thread.
    const bool threadShown =
        (!m_rtxLog->document()->isEmpty() || m_threadPane->showing()) && !m_shownCategory.isNull();
    const int listRows = m_extractionList->rowCount();
    if (!threadShown && listRows == 0) {
        m_boxes.notice(nothingToExport(), MessageIcon::Exclamation);
        return;
    }
    // With both there, the person says which: the message in the pane may
    // have come from the list or from the tree, so neither pane tells what
    // is meant, and the list's count is worth seeing before a large file is
    // written.
    bool list = listRows > 0;
    if (list && threadShown)
        list = m_boxes.ask(QStringLiteral("抽出リストの%1件をエクスポートしますか？\n"
                                          "「いいえ」を選ぶと、表示中のメッセージのスレッドを"
                                          "エクスポートします。")
                               .arg(listRows),
                           MessageButtons::YesNo, MessageIcon::Question) == MessageAnswer::Yes;
    const QString path = m_boxes.chooseSaveFile(
        QStringLiteral("エクスポート"), QStringLiteral("Webページ (*.html)|*.html"),
        list ? QStringLiteral("抽出.html") : threadFileName(m_shownCategory, m_shownNumber));
    if (path.isEmpty())
        return;

    ExportFile file(path);
    if (const StoreResult<> opened = file.open(); !opened) {
        const StoreError& error = opened.error();
        m_boxes.error(error.number, error.description, error.detail);
        return;
    }
    // A message shown from the list has its hits marked: so do they in
    // its thread.
    const bool marked = list || m_hitMarks->active();
    const ConditionPhrases phrases = marked ? m_extractionList->phrases() : ConditionPhrases();
    const QString condition = marked ? m_extractionList->condition() : QString();
    ExportedPage page;
    {
        const BusyPointer busy(*this);
        Database& database = *StoreDatabase;
        QIODevice& out = file.device();
        if (list) {
            const ExtractionListModel& model = m_extractionList->model();
            std::vector<quint32> order;
            order.reserve(std::size_t(listRows));
            for (int row = 0; row < listRows; ++row)
                order.push_back(quint32(model.rowAt(row)));
            runStoreWork([&] {
                page = ExportListPage(database, out, model.rows(), order, phrases, condition);
            });
        } else {
            const QString category = m_shownCategory;
            const qint32 number = m_shownNumber;
            runStoreWork([&] {
                page = ExportThreadPage(database, out, category, number, phrases, condition);
            });
        }
    }
    std::optional<StoreError> error = page.error;
    if (error || !page.found)
        file.discard();
    else
        error = file.commit().failure();
    if (error) {
        m_boxes.error(error->number, error->description, error->detail);
        return;
    }
    if (!page.found) {
        m_boxes.notice(nothingToExport(), MessageIcon::Exclamation);
        return;
    }
    setInfo(QStringLiteral("%1件をエクスポートしました").arg(page.messages));
}

} // namespace hmr
