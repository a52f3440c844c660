// The Linux editor.
#include "app/Main.h"
#include "app/arguments.h"
#include "ui/qt/qt_backend.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's messages while it connects to the display: a failure to find one is
// fatal to Qt, and said here in one line; its warnings before it are not
// the user's business.
void QuietStart(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        std::fputs("zarnok-editor: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
    else
        std::fprintf(stderr, "zarnok-editor: cannot open the window on the display %s\n", display && *display ? display : wayland);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before Qt starts, so --help, --version and a
    // wrong option are answered without a display.
    const EditorArguments args = ParseEditorArguments(std::vector<std::string>(argv + 1, argv + argc), true);
    switch (args.action) {
        case EditorArguments::Action::Help: std::fputs(EditorUsage("zarnok-editor").c_str(), stdout); return 0;
        case EditorArguments::Action::Version: std::fputs(EditorVersion("zarnok-editor").c_str(), stdout); return 0;
        case EditorArguments::Action::Error:
            std::fprintf(stderr, "zarnok-editor: %s\nTry 'zarnok-editor --help' for more information.\n", args.error.c_str());
            return 2;
        case EditorArguments::Action::Run: break;
    }
    // Qt reads the command line it is handed: only its own options, or it
    // would act on a file named "-reverse" given after "--".
    ToolkitCommandLine toolkit(argc > 0 ? argv[0] : "zarnok-editor", args);
    // Without a display Qt writes four lines and aborts with a core dump: the
    // user gets one line and exit status 1 instead.
    qInstallMessageHandler(QuietStart);
    QtBackend backend(toolkit.Count(), toolkit.Values());
    qInstallMessageHandler(nullptr);
    return RunEditor(backend, args.file);
}
