// The Linux editor.
#include "app/Main.h"
#include "app/arguments.h"
#include "ui/qt/qt_backend.h"

#include <cstdio>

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
    QtBackend backend(toolkit.Count(), toolkit.Values());
    return RunEditor(backend, args.file);
}
