#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "forms/SettingStore.h"
#include "store/CategoryRegistry.h"
#include "store/StoreHandles.h"

namespace hmr::cli {
namespace {

// alias CATEGORY TEXT: sets a category's alias; an empty text removes it.
int runAlias(const CliContext& context, const QString& category, const QString& alias)
{
    return WithStore(context, Registry::Read, [&] {
        const StoreResult<AliasResult> set = SetCategoryAlias(*StoreWorkspace, category, alias);
        if (!set) {
            ShowStoreError(context, set.error());
            return 1;
        }
        switch (*set) {
        case AliasResult::Set:
            return 0;
        case AliasResult::NoSuchCategory:
            WriteErr(QStringLiteral("no such category: ") + category + u'\n');
            return 1;
        }
        return 1;
    });
}

CommandRun parseAlias(const CliArguments& arguments)
{
    if (arguments.text.size() != 2)
        return {};
    return [category = arguments.text[0], alias = arguments.text[1]](const CliContext& context) {
        return runAlias(context, category, alias);
    };
}

} // namespace

const CliCommand AliasCommand{"alias", "CATEGORY TEXT",
                              "sets a category's alias (an empty TEXT removes it)", parseAlias};

} // namespace hmr::cli
