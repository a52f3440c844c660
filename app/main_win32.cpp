// The Windows editor.
#include "app/Main.h"
#include "ui/win32/win32_backend.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Win32Backend backend;
    return RunEditor(backend);
}
