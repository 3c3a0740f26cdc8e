#include "DesktopDefaults.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {

bool installFrenchTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void useFallbackIconTheme() {
    // Without a desktop session (a bare X server, the offscreen platform) Qt
    // knows neither the icon folders nor a theme.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& dataDir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = dataDir + QStringLiteral("/icons");
        if (!searchPaths.contains(icons))
            searchPaths.append(icons);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setFallbackThemeName(DesktopDefaults::fallbackIconTheme());
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(DesktopDefaults::fallbackIconTheme());
}

} // namespace

bool DesktopDefaults::apply() {
    useFallbackIconTheme();
    return installFrenchTexts();
}

QString DesktopDefaults::fallbackIconTheme() {
    return QStringLiteral("Adwaita");
}
