// The Linux editor's start-up for the benchmark: the editor's own steps,
// ending once the window is shown. With "--bare", a bare Qt window instead:
// one empty fixed-size dialog, the floor of any Qt program's start-up.
#include "app/Main.h"
#include "ui/qt/qt_backend.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
        QApplication app(argc, argv);
        QWidget window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        window.setFixedSize(632, 453);
        window.show();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return QApplication::exec();
    }
    QtBackend backend(argc, argv);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return RunEditor(backend);
}
