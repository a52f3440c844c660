// qt-screenshots OUTDIR: loads editme.dod from the current folder in the real
// Linux window and saves a picture of each page, for the README.
#include "app/Main.h"
#include "ui/qt/qt_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qt-screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QtBackend backend(argc, argv);
    TApplication app(backend);
    Application = &app;
    app.CreateForm(MainForm);
    backend.Show(*MainForm);

    // Press OK in every box the load shows.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    answer.start(20);
    MainForm->MainButton1->UserClick();
    answer.stop();

    QWidget* window = backend.Window(*MainForm);
    int failures = 0;
    const std::pair<TTabSheet*, const char*> pages[] = {
        {MainForm->MainTabSheet, "main"}, {MainForm->BasicTabSheet, "basic"}, {MainForm->SkillTabSheet, "skills"}};
    for (const auto& [sheet, name] : pages) {
        MainForm->PageControl1->UserSelectPage(sheet);
        QApplication::processEvents();
        const QString file = out + "/qt-" + name + ".png";
        if (!window->grab().save(file)) ++failures;
        else std::printf("%s\n", file.toLocal8Bit().constData());
    }
    Application = nullptr;
    return failures ? 1 : 0;
}
