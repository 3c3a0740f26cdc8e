#include "StyleManager.h"

#include "MessageDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>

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

// The light look the style was drawn on, the desktop's usual light palette, but
// for the selection, which takes the style's accent, and for the muted texts
// (disabled, placeholder), darkened to stay readable on the style's surfaces.
QPalette lightPalette() {
    const QColor black(0x00, 0x00, 0x00);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor face(0xEF, 0xEF, 0xEF);
    const QColor accent(0x2B, 0x79, 0xC2);
    const QColor muted(0x66, 0x66, 0x66);

    QPalette palette;
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, black);
    palette.setColor(QPalette::Base, white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    palette.setColor(QPalette::Text, black);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, black);
    palette.setColor(QPalette::BrightText, white);
    palette.setColor(QPalette::Light, white);
    palette.setColor(QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA));
    palette.setColor(QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
    palette.setColor(QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
    palette.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    palette.setColor(QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(QPalette::ToolTipText, black);

    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Highlight})
        palette.setColor(QPalette::Disabled, role, muted);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::Disabled, QPalette::Dark, QColor(0xBE, 0xBE, 0xBE));
    palette.setColor(QPalette::Disabled, QPalette::Shadow, QColor(0xB1, 0xB1, 0xB1));
    return palette;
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
    // The desktop's palette fills only the roles left unset: none is.
    QApplication::setPalette(lightPalette());
    activeSlot() = name;
    return true;
}

QString StyleManager::activeStyle() {
    return activeSlot();
}
