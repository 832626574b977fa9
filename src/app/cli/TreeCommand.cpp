#include "browse/LogTree.h"
#include "browse/NodeKey.h"
#include "cli/CliCommandTable.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/TextEscapes.h"
#include "store/StoreHandles.h"

namespace hmr::cli {
namespace {

// tree [KEY]: the nodes the log tree shows under the node key once it is
// expanded (an empty key: the category level), one line each: key, tab,
// text.
int runTree(const CliContext& context, const QString& key)
{
    return WithStore(context, Registry::Read, [&] {
        const FieldTarget target = OutIsTerminal() ? FieldTarget::Terminal : FieldTarget::Pipe;
        const auto write = [target](const QString& nodeKey, const QString& text) {
            WriteOut(FieldText(nodeKey, target) + u'\t' + FieldText(text, target) + u'\n');
        };
        if (key.isEmpty()) {
            const StoreResult<std::vector<TreeNode>> nodes = CategoryNodes(*StoreDatabase);
            if (!nodes) {
                ShowStoreError(context, nodes.error());
                return 1;
            }
            for (const TreeNode& node : *nodes)
                write(node.key, node.text);
            return 0;
        }
        // A child's line is its key, a tab and its text; the key is the
        // node's category key, "@" and the child's number, so the first tab
        // after the category key is the one between them, whatever the
        // category and the title hold.
        const std::optional<NodeKey> node = ParseNodeKey(key);
        const qsizetype keyStart = node ? CategoryKey(node->category).size() + 1 : 0;
        // Each line is written as it is read, so memory does not grow with
        // the number of children.
        const StoreResult<bool> found =
            StreamTreeLines(*StoreDatabase, key, [&](const QString& line) {
                const qsizetype tab = line.indexOf(u'\t', keyStart);
                write(line.left(tab), line.mid(tab + 1));
            });
        if (!found) {
            ShowStoreError(context, found.error());
            return 1;
        }
        if (!*found) {
            WriteErr(QStringLiteral("no such node: ") + key + u'\n');
            return 1;
        }
        return 0;
    });
}

CommandRun parseTree(const CliArguments& arguments)
{
    if (arguments.text.size() > 1)
        return {};
    return [key = arguments.text.value(0)](const CliContext& context) {
        return runTree(context, key);
    };
}

} // namespace

const CliCommand TreeCommand{"tree", "[KEY]",
                             "the nodes under KEY once expanded (no KEY: categories)", parseTree};

} // namespace hmr::cli
