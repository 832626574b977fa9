#include "store/FieldLength.h"

#include "store/StoreError.h"

namespace hmr {

qsizetype CharactersOf(QStringView text)
{
    qsizetype characters = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --characters;
            ++i;
        }
    }
    return characters;
}

void CheckFieldLength(QStringView text, const char* constraint)
{
    // UTF-16 units are never fewer than code points.
    if (text.size() <= FieldCharacters || CharactersOf(text) <= FieldCharacters)
        return;
    throw StoreFailure(ErrorOfFailedRule(constraint));
}

} // namespace hmr
