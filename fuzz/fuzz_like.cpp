// Matches arbitrary text against an arbitrary pattern, once directly and once
// through SQL's LIKE on a store connection; the two must agree. Also: skipping
// a text before folding it never changes a result, and the folding of valid
// UTF-8 is ICU's own with the variant signs made one.

#include "store/Database.h"
#include "store/Statement.h"
#include "store/StoreError.h"
#include "text/LikePattern.h"
#include "text/TextFolding.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace {

hmr::Statement& likeStatement()
{
    static const std::unique_ptr<hmr::Database> database =
        hmr::Database::open(QStringLiteral(":memory:"), hmr::Database::OpenMode::CreateIfMissing);
    static hmr::Statement statement = database->prepare(QStringLiteral("SELECT ?1 LIKE ?2"));
    return statement;
}

bool likeInSql(std::string_view text, std::string_view pattern)
{
    hmr::Statement& statement = likeStatement();
    // Bound as they are: bad UTF-8 and NUL bytes reach the function unchanged;
    // empty text binds as text, not Null.
    statement.bindView(1, text).bindView(2, pattern);
    bool found = false;
    try {
        if (!statement.step()) {
            std::fprintf(stderr, "fuzz_like: LIKE gave no row\n");
            std::abort();
        }
        found = statement.int64(0) != 0;
    } catch (const hmr::StoreFailure& failure) {
        std::fprintf(stderr, "fuzz_like: LIKE failed: %s\n",
                     failure.description().toUtf8().constData());
        std::abort();
    }
    statement.reset();
    return found;
}

bool isValidUtf8(std::string_view text)
{
    int32_t at = 0;
    const auto length = int32_t(text.size());
    while (at < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

// ICU's folding, then the signs that Japanese encoders write as different
// characters made one.
std::string icuFolded(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    icu::UnicodeString folded = fold->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size()))), status);
    folded.findAndReplace(u"\u301C", u"~")
        .findAndReplace(u"\u2212", u"-")
        .findAndReplace(u"\u2016", u"\u2225")
        .findAndReplace(u"\u2014", u"\u2015");
    std::string out;
    folded.toUTF8String(out);
    return out;
}

} // namespace

// The input is the pattern, a NUL byte, then the text; without a NUL the text
// is empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view text =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const bool direct = hmr::LikePattern(pattern).matches(text);
    if (likeInSql(text, pattern) != direct) {
        std::fprintf(stderr, "fuzz_like: LikePattern and SQL's LIKE disagree\n");
        std::abort();
    }
    // Folding is idempotent, so matching folded text gives the same answer.
    std::string buffer;
    const std::string folded(hmr::FoldForLike(text, buffer));
    if (hmr::LikePattern(pattern).matchesFolded(folded) != direct) {
        std::fprintf(stderr, "fuzz_like: skipping the text before folding changed the result\n");
        std::abort();
    }
    if (isValidUtf8(text) && folded != icuFolded(text)) {
        std::fprintf(stderr, "fuzz_like: folding differs from ICU's\n");
        std::abort();
    }
    if (hmr::LikePattern(pattern).matches(folded) != direct) {
        std::fprintf(stderr, "fuzz_like: folded text matches differently\n");
        std::abort();
    }
    return 0;
}
