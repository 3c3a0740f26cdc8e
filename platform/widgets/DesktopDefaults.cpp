#include "DesktopDefaults.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {

// Qt 6 asks for the folder dialog's type names ("Folder", "Drive"...) under
// the file icon provider's context; the French catalogue still holds them
// under the dialog's own, where Qt 5 asked for them. Without this the type
// column of a French dialog reads "Folder".
class MovedContexts : public QTranslator {
public:
    MovedContexts(const QTranslator* catalogue, QObject* parent)
        : QTranslator(parent), catalogue_(catalogue) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return catalogue_->translate("QFileDialog", sourceText, disambiguation, n);
    }

private:
    const QTranslator* catalogue_;
};

bool installFrenchTexts() {
    QObject* app = QCoreApplication::instance();
    auto* catalogue = new QTranslator(app);
    if (!catalogue->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalogue;
        return false;
    }
    // The last translator installed is asked first: a catalogue that holds
    // the moved texts in their new place answers before the stand-in does.
    QCoreApplication::installTranslator(new MovedContexts(catalogue, app));
    return QCoreApplication::installTranslator(catalogue);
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
