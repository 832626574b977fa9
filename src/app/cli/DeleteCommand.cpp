#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CommandStore.h"
#include "forms/SettingStore.h"
#include "import/LocalPath.h"
#include "import/PathFunctions.h"
#include "store/Database.h"
#include "store/StoreHandles.h"
#include "store/Workspace.h"

#include <QSet>

namespace hmr::cli {
namespace {

// delete FILE-NAME...: deletes every message imported from those files;
// fails when a name matches nothing.
int runDelete(const CliContext& context, const QStringList& files)
{
    return WithStore(context, Registry::Unread, [&] {
        // Every file's messages go in one transaction. A path stands for its
        // file name, which is what FILE holds; a path that ends in a
        // separator names no file (only an empty argument stands for the
        // messages without a file name).
        QStringList unmatched;
        {
            Transaction transaction(*StoreWorkspace);
            QSet<QString> done;
            for (const QString& file : files) {
                const QString name = FileNameOf(file);
                if (done.contains(name))
                    continue;
                done.insert(name);
                if ((name.isEmpty() && !file.isEmpty()) ||
                    DeleteMessagesOfFile(*StoreDatabase, name) == 0)
                    unmatched.append(name.isEmpty() ? file : name);
            }
            transaction.commit();
        }
        for (const QString& name : unmatched)
            context.boxes.notice(
                QStringLiteral("'%1' から読み込んだメッセージはありません。").arg(name),
                MessageIcon::Exclamation);
        return unmatched.isEmpty() ? 0 : 1;
    });
}

CommandRun parseDelete(const CliArguments& arguments)
{
    if (arguments.text.isEmpty())
        return {};
    // A name given in bytes that are not UTF-8 is the name as text, as its
    // import stored it in FILE.
    QStringList names;
    for (const QString& name : arguments.paths)
        names.append(DecodedPath(name));
    return [names](const CliContext& context) { return runDelete(context, names); };
}

} // namespace

const CliCommand DeleteCommand{"delete", "FILE-NAME...",
                               "deletes every message imported from those files", parseDelete};

} // namespace hmr::cli
