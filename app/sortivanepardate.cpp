#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Sortivane : Zorbalt ***{:- V.21.12"));
    window.show();
    return app.exec();
}
