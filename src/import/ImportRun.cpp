#include "import/ImportRun.h"

#include "core/MessageBoxes.h"
#include "import/LocalPath.h"
#include "import/PathFunctions.h"
#include "store/Database.h"
#include "store/StoreError.h"

namespace hmr {
namespace {

const QString ReimportPrefix = QStringLiteral("既に");
const QString ReimportSuffix = QStringLiteral("は読込済みの可能性があります。読み込みますか");

// One row at most: the FILE value itself when any message came from a file
// of that name.
constexpr const char* FileImportedSql = " SELECT FILE FROM   LOG WHERE FILE = ?1 GROUP BY FILE";

} // namespace

QString ReimportQuestion(const QString& path)
{
    return ReimportPrefix + path + ReimportSuffix;
}

QString ContinueQuestion()
{
    return QStringLiteral("処理を続けますか？");
}

QString ImportEndNotice()
{
    return QStringLiteral("読込終了");
}

bool IsReimportQuestion(const QString& text)
{
    return text.startsWith(ReimportPrefix) && text.endsWith(ReimportSuffix);
}

bool ConfirmNotLoaded(Database& database, MessageBoxes& boxes, const QString& path)
{
    // The name as the converter stores it in FILE.
    const QString shownPath = DecodedPath(path);
    bool imported = false;
    try {
        Statement& query = database.cached(FileImportedSql);
        query.bind(1, FileNameOf(shownPath));
        imported = query.step();
        query.reset();
    } catch (const StoreFailure& failure) {
        boxes.error(failure.number(), failure.description());
        return true;
    }
    if (!imported)
        return false;
    return boxes.ask(ReimportQuestion(shownPath), MessageButtons::YesNo,
                     MessageIcon::Exclamation) != MessageAnswer::Yes;
}

void ImportLogFiles(const QStringList& files, Database& database, ImportRunHost& host,
                    MessageBoxes& boxes, const ConvertLogFile& convert)
{
    host.setImportRunning(true);
    const qsizetype count = files.size();
    for (qsizetype i = 0; i < count; ++i) {
        host.setFileCount(QString::number(i + 1) + u'/' + QString::number(count));
        host.yield();
        if (ConfirmNotLoaded(database, boxes, files[i]))
            continue;
        if (convert(files[i]))
            continue;
        if (host.abortRequested() || i + 1 == count)
            break;
        if (boxes.ask(ContinueQuestion(), MessageButtons::YesNo, MessageIcon::Exclamation) !=
            MessageAnswer::Yes)
            break;
    }
    host.setFileCount(QString());
    boxes.notice(ImportEndNotice());
    host.setImportRunning(false);
}

QStringList DroppedLogFiles(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (ExtensionOf(DecodedPath(path)).toUpper() == u"TXT")
            kept.append(path);
    }
    return kept;
}

} // namespace hmr
