#include "cli/CliCommandTable.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/TextEscapes.h"
#include "store/CategoryRegistry.h"
#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreHandles.h"

namespace hmr::cli {
namespace {

// categories: every category of the registry, its name, a tab and the text
// shown for it.
int runCategories(const CliContext& context)
{
    return WithStore(context, Registry::Read, [&] {
        const FieldTarget target = OutIsTerminal() ? FieldTarget::Terminal : FieldTarget::Pipe;
        Statement rows =
            StoreDatabase->prepare(QStringLiteral("SELECT NAME FROM CAT ORDER BY NAME"));
        while (rows.step()) {
            const QString name = rows.text(0);
            WriteOut(FieldText(name, target) + u'\t' +
                     FieldText(GetCategoryAlias(*StoreDatabase, name), target) + u'\n');
        }
        return 0;
    });
}

CommandRun parseCategories(const CliArguments& arguments)
{
    if (!arguments.text.isEmpty())
        return {};
    return runCategories;
}

} // namespace

const CliCommand CategoriesCommand{
    "categories", "", "every category: name, tab, the text shown for it", parseCategories};

} // namespace hmr::cli
