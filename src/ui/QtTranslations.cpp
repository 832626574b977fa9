/*
 * Loads Qt's base texts in Japanese and installs them. Installing takes no ownership, so the
 * application is the translator's parent and keeps it alive; a failed load deletes it at once.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace hmr {

bool InstallQtJapaneseTranslations(QCoreApplication& app)
{
    // The program speaks Japanese whatever the user's locale says.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace hmr
