#include "cli/CliCommandTable.h"
#include "cli/CliOutput.h"
#include "import/LocalPath.h"
#include "store/StorePath.h"

namespace hmr::cli {
namespace {

// where: the full path of the store file, without opening it.
int runWhere(const CliContext& context)
{
    // The path's own bytes, so that a folder named in another encoding is
    // printed as the file system has it.
    WriteOutUtf8((LocalPathBytes(StorePathIn(context.storeDirectory)) + '\n').toStdString());
    return 0;
}

CommandRun parseWhere(const CliArguments& arguments)
{
    if (!arguments.text.isEmpty())
        return {};
    return runWhere;
}

} // namespace

const CliCommand WhereCommand{"where", "", "the full path of the store file", parseWhere};

} // namespace hmr::cli
