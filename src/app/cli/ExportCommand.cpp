#include "browse/ExtractionCondition.h"
#include "browse/MessageExport.h"
#include "cli/CliCommandTable.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "cli/CommandStore.h"
#include "cli/ShowOptions.h"
#include "forms/ExtractionStatement.h"
#include "store/StoreHandles.h"

#include <QIODevice>

namespace hmr::cli {
namespace {

// Standard output as a device for the page writer: every write goes through
// WriteOutUtf8, and the first one refused is kept, to end the command with
// its message once the writer has stopped.
class StandardOutputDevice : public QIODevice
{
public:
    StandardOutputDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    const std::optional<OutputFailure>& failure() const { return m_failure; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_failure)
            return -1;
        try {
            WriteOutUtf8(std::string_view(data, std::size_t(size)));
        } catch (const OutputFailure& failure) {
            m_failure = failure;
            return -1;
        }
        return size;
    }

private:
    std::optional<OutputFailure> m_failure;
};

// export --html: one page of the viewer's export on standard output, either
// the thread that holds a message or the rows of an extraction, written as
// they are read.
struct ExportOptions
{
    // --thread CATEGORY NUMBER
    std::optional<QString> category;
    qint32 number = 0;
    // --title COND or --content COND
    std::optional<ShowCondition> condition;
};

// --html, then --thread CATEGORY NUMBER, --title COND or --content COND;
// nothing when args are not of that form.
std::optional<ExportOptions> exportOptionsOf(const QStringList& args)
{
    if (args.size() < 2 || args[0] != u"--html")
        return std::nullopt;
    ExportOptions options;
    if (args[1] == u"--thread" && args.size() == 4) {
        bool ok = false;
        options.number = args[3].toInt(&ok);
        if (!ok)
            return std::nullopt;
        options.category = args[2];
        return options;
    }
    if ((args[1] == u"--title" || args[1] == u"--content") && args.size() == 3) {
        options.condition = ShowCondition{
            args[2], args[1] == u"--title" ? ExtractionField::Title : ExtractionField::Content};
        return options;
    }
    return std::nullopt;
}

// A missing message, a store failure while reading or a refused write to
// standard output fails the command.
int runExport(const CliContext& context, const ExportOptions& options)
{
    if (options.condition && IsEmptyCondition(options.condition->text)) {
        context.boxes.show(EmptyConditionMessage(), MessageBoxes::applicationTitle(),
                           MessageIcon::Exclamation, MessageButtons::Ok);
        return 1;
    }
    return WithStore(context, Registry::Read, [&] {
        StandardOutputDevice out;
        const ExportedPage page =
            options.category
                ? ExportThreadPage(*StoreDatabase, out, *options.category, options.number)
                : ExportStatementPage(
                      *StoreDatabase, out,
                      BuildExtractionStatement(options.condition->text, options.condition->field),
                      options.condition->text);
        if (out.failure())
            throw *out.failure();
        if (page.error) {
            ShowStoreError(context, *page.error);
            return 1;
        }
        if (!page.found) {
            WriteErr(QStringLiteral("no such message: %1 %2\n")
                         .arg(*options.category, QString::number(options.number)));
            return 1;
        }
        return 0;
    });
}

CommandRun parseExport(const CliArguments& arguments)
{
    const std::optional<ExportOptions> options = exportOptionsOf(arguments.text);
    if (!options)
        return {};
    return [options = *options](const CliContext& context) { return runExport(context, options); };
}

} // namespace

const CliCommand ExportCommand{"export",
                               "--html (--thread CATEGORY NUMBER | --title COND | --content COND)",
                               "the thread that holds a message, or the extraction\n"
                               "list's messages, as one web page",
                               parseExport};

} // namespace hmr::cli
