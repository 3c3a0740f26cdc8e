#include "StyleManager.h"

#include "MessageDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>

// Resources of a static library are only linked in when something asks for them.
static void initStyleResources() {
    Q_INIT_RESOURCE(styles);
}

namespace {

const QString kStyleFolder = QStringLiteral(":/styles/");
const QString kSuffix = QStringLiteral(".qss");

QString& activeSlot() {
    static QString active;
    return active;
}

} // namespace

QStringList StyleManager::styleNames() {
    initStyleResources();
    QStringList names;
    for (const QString& file : QDir(kStyleFolder).entryList({QLatin1Char('*') + kSuffix}))
        names.append(file.chopped(kSuffix.size()));
    return names;
}

bool StyleManager::trySetStyle(const QString& name, bool showErrorDialog) {
    initStyleResources();
    QFile sheet(kStyleFolder + name + kSuffix);
    if (name.isEmpty() || !sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (showErrorDialog)
            MessageDialog::messageDlg(QStringLiteral("Style '%1' non trouvé").arg(name), mtError,
                                      mbClose, mbClose);
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    activeSlot() = name;
    return true;
}

QString StyleManager::activeStyle() {
    return activeSlot();
}
