// The Windows editor's start-up for the benchmark, measured inside the
// process from its creation time to its first frame: the window shown,
// RedrawWindow(RDW_UPDATENOW | RDW_ALLCHILDREN) returned, GDI flushed and no
// paint message left. Prints "elapsed_ms", "peak_kib" and the window's
// "size", then ends; and, for the record, the process's CPU time to then
// ("cpu_ms", user and kernel: steadier than the elapsed time on a busy
// machine).
//   win32-startup               the editor's own start-up steps
//   win32-startup --bare W H    one empty window of that outer size: the floor
//                               of any Win32 program's start-up
#include "app/Main.h"
#include "ui/win32/win32_backend.h"

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint64_t Ticks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

// Milliseconds since the process was created.
double SinceCreation() {
    FILETIME now, creation, exit, kernel, user;
    GetSystemTimePreciseAsFileTime(&now);
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return static_cast<double>(Ticks(now) - Ticks(creation)) / 1e4;
}

// Where the start-up's time goes, for the record: the moments the windows
// were made and shown, and how many windows there are.
double g_made = 0, g_shown = 0;

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

void FirstFrame(HWND window) {
    for (int round = 0; round < 100; ++round) {
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        GdiFlush();
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) return;
        // A paint still queued (a window of another thread, say): let the
        // queue run once and draw again.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

double CpuMs() {
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return static_cast<double>(Ticks(kernel) + Ticks(user)) / 1e4;
}

void PrintFrame(HWND window) {
    const double elapsed = SinceCreation();
    const double cpu = CpuMs();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    RECT r{};
    GetWindowRect(window, &r);
    int windows = 0;
    EnumChildWindows(window, CountWindow, reinterpret_cast<LPARAM>(&windows));
    std::printf("elapsed_ms %.3f\npeak_kib %lu\nsize %ld %ld\nmade_ms %.3f\nshown_ms %.3f\nchild_windows %d\ncpu_ms %.3f\n",
                elapsed, static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024), r.right - r.left, r.bottom - r.top, g_made,
                g_shown, windows, cpu);
    std::fflush(stdout);
}

LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int Bare(int width, int height) {
    WNDCLASSA cls{};
    cls.lpfnWndProc = BareProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = "BareWindow";
    RegisterClassA(&cls);
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    HWND hwnd = CreateWindowExA(WS_EX_DLGMODALFRAME, "BareWindow", "Bare", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, width,
                                height, nullptr, nullptr, cls.hInstance, nullptr);
    g_made = SinceCreation();
    ShowWindow(hwnd, SW_SHOW);
    g_shown = SinceCreation();
    FirstFrame(hwnd);
    PrintFrame(hwnd);
    DestroyWindow(hwnd);
    return 0;
}

// Shows the editor's window and ends at its first frame, without running the
// event loop.
class FirstFrameBackend final : public Win32Backend {
public:
    void Run(TForm& form) override {
        g_made = SinceCreation();
        Show(form);
        g_shown = SinceCreation();
        FirstFrame(MainWindow());
        PrintFrame(MainWindow());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--bare") == 0) return Bare(std::atoi(argv[2]), std::atoi(argv[3]));
    FirstFrameBackend backend;
    return RunEditor(backend);
}
