#pragma once

#include <QStringView>

namespace hmr {

// The store's text fields hold up to 255 characters, code points as the
// engine's length() counts them. The schema checks that rule with length(),
// which stops at the first NUL, so a value is counted here, every character
// of it, before it is written.
constexpr qsizetype FieldCharacters = 255;

// The code points of text; a lone surrogate counts as one.
qsizetype CharactersOf(QStringView text);

// Throws the error the schema's rule gives for a value longer than its field
// (constraint names the rule, TABLE_FIELD_LENGTH) when text is longer.
void CheckFieldLength(QStringView text, const char* constraint);

} // namespace hmr
