#pragma once

class QCoreApplication;

namespace hmr {

// Installs Qt's own Japanese translations (qtbase_ja.qm from Qt's
// translations folder) into the application, so that the standard buttons
// and the file dialog speak Japanese like the rest of the program. False
// when the translations are not installed: Qt's texts then stay English.
bool InstallQtJapaneseTranslations(QCoreApplication& app);

} // namespace hmr
