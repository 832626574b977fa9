#pragma once

#include <QFont>

class QApplication;

namespace hmr {

// The application's font for text that mixes Japanese with digits and
// Latin letters: a Japanese Gothic family installed here, at the size of
// base. With a Latin family as the application's font, each run of Japanese
// text is drawn from a fallback chosen for its script, and the digits and
// Latin letters beside it come from whichever font that run got: a number
// beside kana alone came out in another, smaller face than one beside kanji.
// One Japanese family that holds all of them draws every label alike. base
// itself when no such family is installed.
QFont JapaneseUiFont(const QFont& base);

// Makes JapaneseUiFont the application's font; once, at start-up.
void UseJapaneseFont(QApplication& app);

} // namespace hmr
