// Saves a picture of the main window, for comparing its layout by eye:
//
//   sortivane_screenshot FOLDER OUT.png [VIEW]
//
// FOLDER is handed to the window as the program's own first argument, and
// also becomes the current folder (the file list's folder until a working
// folder is set). VIEW picks what is in front: "files" (the default),
// "folders", "flatten", or "menu" (the sort page's pop-up menu open over the
// file list), optionally followed by ",busy" to show the window as during a
// run (the gauge, status texts, two-line captions). Run it under a virtual X server: see dev.sh
// screenshot.
#include "DesktopDefaults.h"
#include "MessageBoxWindow.h"
#include "StyleManager.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

QPixmap grabScreenArea(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                  : QPixmap();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    DesktopDefaults::apply();
    MessageBoxWindow::install();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(
            stderr,
            "usage: sortivane_screenshot FOLDER OUT.png [files|folders|flatten|menu][,busy]\n");
        return 2;
    }
    const QString folder = args.at(1);
    const QString out = QFileInfo(args.at(2)).absoluteFilePath();
    const QStringList words =
        (args.size() > 3 ? args.at(3) : QStringLiteral("files")).split(QLatin1Char(','));
    const QString view = words.first();
    const bool busy = words.contains(QLatin1String("busy"));
    if (!QDir::setCurrent(folder)) {
        std::fprintf(stderr, "no such folder: %s\n", qPrintable(folder));
        return 2;
    }

    StyleManager::trySetStyle(QStringLiteral("Metropolis UI Blue"), true);
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    form.PageControl_Range->setCurrentIndex(view == QLatin1String("flatten") ? 1 : 0);
    form.PageControl_Fichiers->setCurrentIndex(view == QLatin1String("folders") ? 1 : 0);
    if (busy) {
        form.Gauge1->setMaxValue(12);
        form.Gauge1->setProgress(5);
        form.Gauge1->show();
        form.Button1->setText(QStringLiteral("Ranger Tous !\r\nles Fichiers"));
        form.JvStatusBar1->setPanelText(0, QStringLiteral("Patientez ..."));
        form.JvStatusBar1->setPanelText(1, QStringLiteral("2021/12"));
        form.lbl_derange->setText(
            QStringLiteral("ATTENTION\r\nLe programme va extraire tous les fichiers disponibles "
                           "dans tous les sous dossiers et les replacer dans le dossier racine: ") +
            QDir(folder).dirName());
    }
    QTest::qWait(300);

    QRect area = form.frameGeometry();
    if (view == QLatin1String("menu")) {
        const QRect list = form.JvFileListBox1->viewport()->rect();
        form.PopupMenu1->popup(form.JvFileListBox1->viewport()->mapToGlobal(list.center()));
        if (!QTest::qWaitForWindowExposed(form.PopupMenu1)) {
            std::fprintf(stderr, "the menu was never shown\n");
            return 1;
        }
        QTest::qWait(300);
        area = area.united(form.PopupMenu1->frameGeometry());
    }
    QPixmap picture = grabScreenArea(area);
    if (picture.isNull())
        picture = form.grab();
    if (!picture.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
