#include "StyleManager.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    StyleManager::trySetStyle(QStringLiteral("Metropolis UI Blue"), true);
    TForm1 form;
    form.show();
    return app.exec();
}
