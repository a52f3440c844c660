// The Linux editor.
#include "app/Main.h"
#include "ui/qt/qt_backend.h"

int main(int argc, char** argv) {
    QtBackend backend(argc, argv);
    return RunEditor(backend);
}
