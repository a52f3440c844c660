// The Windows editor. A savegame dropped onto the exe, or opened with it,
// arrives as the one argument; it is taken as UTF-16, so any path works.
#include "app/Main.h"
#include "app/arguments.h"
// First: it includes windows.h after the layer's MessageBox is declared.
#include "ui/win32/win32_backend.h"
#include "savegame/core/win32_calls.h"

#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::vector<std::string> list;
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) list.push_back(Utf8Path(wide[i]));
        ::LocalFree(wide);
    }
    const EditorArguments args = ParseEditorArguments(list, false);
    const std::wstring title = L"Zarnok Editor";
    switch (args.action) {
        case EditorArguments::Action::Help:
            ::MessageBoxW(nullptr, WidePath(EditorUsage("ZarnokEditor.exe")).c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
            return 0;
        case EditorArguments::Action::Version:
            ::MessageBoxW(nullptr, WidePath(EditorVersion("ZarnokEditor.exe")).c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
            return 0;
        case EditorArguments::Action::Error:
            ::MessageBoxW(nullptr, WidePath("ZarnokEditor.exe: " + args.error + "\nUsage: ZarnokEditor.exe [FILE]").c_str(),
                          title.c_str(), MB_OK | MB_ICONERROR);
            return 2;
        case EditorArguments::Action::Run: break;
    }
    Win32Backend backend;
    return RunEditor(backend, args.file);
}
