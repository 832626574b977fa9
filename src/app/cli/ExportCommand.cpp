#include "cli/ExportCommand.h"

#include "browse/ExtractionCondition.h"
#include "browse/MessageExport.h"
#include "cli/CliMessageBoxes.h"
#include "cli/CliOutput.h"
#include "dialogs/ExtractionStatement.h"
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

} // namespace

std::optional<ExportOptions> ExportOptionsOf(const QStringList& args)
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

int RunExport(const CliContext& context, const ExportOptions& options,
              const std::function<int(const std::function<int()>& work)>& withStore)
{
    if (options.condition && IsEmptyCondition(options.condition->text)) {
        context.boxes.show(EmptyConditionMessage(), MessageBoxes::applicationTitle(),
                           MessageIcon::Exclamation, MessageButtons::Ok);
        return 1;
    }
    return withStore([&] {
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
            context.boxes.error(page.error->number, page.error->description, page.error->detail);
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

} // namespace hmr::cli
