#include "cli/CliCommandTable.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/JsonText.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreHandles.h"

namespace hmr::cli {
namespace {

QString jsonValue(const Statement& row, int column, bool number)
{
    if (row.isNull(column))
        return QStringLiteral("null");
    return number ? QString::number(row.int64(column)) : JsonString(row.text(column));
}

// dump: every LOG row as one JSON object per line, its columns by name (null
// for Null), ordered by category (binary order), then number.
int runDump(const CliContext& context)
{
    return WithStore(context, Registry::Unread, [&] {
        static const char* const names[] = {"CAT",  "LNO",  "TITLE", "HP",      "MAIL",
                                            "USER", "DATE", "RES",   "CONTENT", "FILE"};
        Statement rows = StoreDatabase->prepare(
            QStringLiteral("SELECT CAT, LNO, TITLE, HP, MAIL, USER, DATE, RES, CONTENT, FILE"
                           " FROM LOG ORDER BY CAT, LNO"));
        QString line;
        while (rows.step()) {
            line = u'{';
            for (int column = 0; column < 10; ++column) {
                if (column > 0)
                    line += u',';
                line += JsonString(QString::fromLatin1(names[column])) + u':' +
                        jsonValue(rows, column, column == 1 || column == 7);
            }
            line += QStringLiteral("}\n");
            WriteOut(line);
        }
        return 0;
    });
}

CommandRun parseDump(const CliArguments& arguments)
{
    if (!arguments.text.isEmpty())
        return {};
    return runDump;
}

} // namespace

const CliCommand DumpCommand{"dump", "", "every message as one JSON object per line", parseDump};

} // namespace hmr::cli
