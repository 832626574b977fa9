#include "text/LikeHits.h"

#include "text/LikePattern.h"
#include "text/TextFolding.h"
#include "text/Utf8.h"

#include <algorithm>

namespace hmr {
namespace {

// The folded text and, for each piece of it, the part of the text it came
// from. The text is cut at normalisation boundaries: a character with a
// boundary before it never combines with what precedes it, so each piece
// folds on its own and the pieces' folded forms, one after the other, are
// the folded text.
class FoldedText
{
public:
    explicit FoldedText(std::string_view text)
    {
        std::string buffer;
        const std::string_view whole = FoldForLike(text, buffer);
        if (whole == text && utf8::IsValid(text)) {
            m_folded.assign(text); // folding leaves it as it is
            m_identity = true;
            return;
        }
        std::size_t pieceStart = 0;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t next = at;
            const char32_t c = utf8::Next(text, next);
            if (at > pieceStart && FoldsApartBefore(c)) {
                addPiece(text, pieceStart, at, buffer);
                pieceStart = at;
            }
            at = next;
        }
        if (at > pieceStart)
            addPiece(text, pieceStart, at, buffer);
    }

    const std::string& folded() const { return m_folded; }

    // The part of the text that a part of the folded text came from.
    TextSpan source(TextSpan folded) const
    {
        if (m_identity)
            return folded;
        return {pieceAt(folded.begin).rawBegin, pieceAt(folded.end - 1).rawEnd};
    }

private:
    struct Piece
    {
        std::size_t rawBegin;
        std::size_t rawEnd;
        std::size_t foldedEnd;
    };

    void addPiece(std::string_view text, std::size_t begin, std::size_t end, std::string& buffer)
    {
        m_folded.append(FoldForLike(text.substr(begin, end - begin), buffer));
        m_pieces.push_back({begin, end, m_folded.size()});
    }
    // The piece whose folded form holds the byte at offset; pieces that fold
    // to nothing hold none.
    const Piece& pieceAt(std::size_t offset) const
    {
        const auto it = std::upper_bound(
            m_pieces.begin(), m_pieces.end(), offset,
            [](std::size_t value, const Piece& piece) { return value < piece.foldedEnd; });
        return it == m_pieces.end() ? m_pieces.back() : *it;
    }

    std::string m_folded;
    std::vector<Piece> m_pieces;
    bool m_identity = false;
};

} // namespace

std::vector<TextSpan> LikeHits(std::string_view text, const std::vector<std::string>& phrases)
{
    std::vector<TextSpan> hits;
    if (text.empty() || phrases.empty())
        return hits;
    const FoldedText folded(text);
    for (const std::string& phrase : phrases) {
        for (const LikePattern::Span& span : LikePattern(phrase).spansIn(folded.folded()))
            hits.push_back(folded.source({span.begin, span.end}));
    }
    std::sort(hits.begin(), hits.end(), [](const TextSpan& a, const TextSpan& b) {
        return a.begin < b.begin || (a.begin == b.begin && a.end > b.end);
    });
    // Overlapping hits are drawn as one; hits that only touch stay apart.
    std::vector<TextSpan> merged;
    for (const TextSpan& hit : hits) {
        if (!merged.empty() && hit.begin < merged.back().end)
            merged.back().end = std::max(merged.back().end, hit.end);
        else
            merged.push_back(hit);
    }
    return merged;
}

} // namespace hmr
