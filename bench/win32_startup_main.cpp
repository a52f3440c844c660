// The Windows editor's start-up for the benchmark: the editor's own steps,
// ending once the window is shown. With "--bare", one empty window of the
// same frame and size: the floor of any Win32 program's start-up.
#include "app/Main.h"
#include "ui/win32/win32_backend.h"

#include <cstring>

namespace {

LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int Bare() {
    WNDCLASSA cls{};
    cls.lpfnWndProc = BareProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = "BareWindow";
    RegisterClassA(&cls);
    HWND hwnd = CreateWindowExA(WS_EX_DLGMODALFRAME, "BareWindow", "Bare", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, cls.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

// Ends the editor's event loop once it runs, that is once the window is shown.
class ClosingBackend final : public Win32Backend {
public:
    void Run(TForm& form) override {
        Show(form);
        PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
        Win32Backend::Run(form);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return Bare();
    ClosingBackend backend;
    return RunEditor(backend);
}
