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
//   win32-startup --plain       the start page's controls as plain system
//                               windows, without the widget layer (below)
#include "app/Main.h"
#include "app/form_description.h"
#include "ui/win32/win32_backend.h"

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

uint64_t Ticks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

// Milliseconds since the process was created.
double SinceCreation() {
    FILETIME now, creation, exit, kernel, user;
    GetSystemTimePreciseAsFileTime(&now);
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    return static_cast<double>(Ticks(now) - Ticks(creation)) / 1e4;
}

// Where the start-up's time goes, for the record: the moments main() began,
// the backend was made, the form's controls were built (no window yet), their
// windows were made and the window was shown, and how many windows there are.
// With ZARNOK_STARTUP_MARKS set, each moment is also written to the standard
// error as it comes ("mark NAME"), to cut a trace of the process (the Wine
// server's requests with WINEDEBUG=+server, say) into the same phases.
double g_main = 0, g_backend = 0, g_built = 0, g_made = 0, g_shown = 0;

double Mark(const char* name) {
    static const bool marks = std::getenv("ZARNOK_STARTUP_MARKS") != nullptr;
    const double at = SinceCreation();
    if (marks) {
        std::fprintf(stderr, "mark %s\n", name);
        std::fflush(stderr);
    }
    return at;
}

// How long each kind's windows take to make (the backend's MakePeer) and to
// be told the control's state (the layer's replay, up to the next control),
// summed by kind: "peers KIND COUNT MAKE_MS TOLD_MS".
struct PeerTimes {
    int count = 0;
    double make = 0, told = 0;
};
std::map<std::string, PeerTimes> g_peers;
std::string g_lastKind;
double g_lastEnd = 0;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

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
    std::printf("elapsed_ms %.3f\npeak_kib %lu\nsize %ld %ld\nmain_ms %.3f\nbackend_ms %.3f\nbuilt_ms %.3f\nmade_ms %.3f\n"
                "shown_ms %.3f\nchild_windows %d\ncpu_ms %.3f\n",
                elapsed, static_cast<unsigned long>(memory.PeakWorkingSetSize / 1024), r.right - r.left, r.bottom - r.top, g_main,
                g_backend, g_built, g_made, g_shown, windows, cpu);
    for (const auto& [kind, t] : g_peers) std::printf("peers %s %d %.3f %.3f\n", kind.c_str(), t.count, t.make, t.told);
    std::fflush(stdout);
    // Nothing after the frame is measured: the process's CPU time, read at
    // its end, stops here too.
    std::_Exit(0);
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
    g_backend = g_built = g_made = Mark("made");
    ShowWindow(hwnd, SW_SHOW);
    g_shown = Mark("shown");
    FirstFrame(hwnd);
    Mark("frame");
    PrintFrame(hwnd);
    DestroyWindow(hwnd);
    return 0;
}

// ---- The plain form: the start page's controls as any Win32 program makes
// them, without the widget layer ------------------------------------------------

// The form description's main page as plain system windows, each the child of
// its container's window: a tab control with the one tab shown, the page, the
// group boxes, STATIC labels measured once for their size, edits, buttons and
// the list, each given its font; no colours, no accessibility, no peers. The
// same scale as the editor's window (the display's DPI, and a tenth more
// where another face stands in for the design's), so the same size.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int Plain() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = PlainProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = "PlainForm";
    RegisterClassA(&cls);
    cls.lpszClassName = "PlainPage";
    RegisterClassA(&cls);
    HWND main = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, "PlainForm", MainFormCaption,
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                MainFormClientWidth, MainFormClientHeight, nullptr, nullptr, instance, nullptr);
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    HDC measure = CreateCompatibleDC(nullptr);
    std::map<std::string, HFONT> fonts;
    const auto font = [&](const TFont& f) {
        const std::string key = std::to_string(f.Height) + (f.Bold ? "b" : "") + (f.Underline ? "u" : "");
        HFONT& made = fonts[key];
        if (!made)
            made = CreateFontA(-MulDiv(f.Height, dpi, 96), 0, 0, 0, f.Bold ? FW_BOLD : FW_NORMAL, FALSE, f.Underline, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_SWISS, f.Name.c_str());
        return made;
    };
    const TFont windowFont = FontFor(TextStyle::Window);
    SelectObject(measure, font(windowFont));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(measure, sizeof face, face);
    const double scale = (windowFont.Name == face ? 1.0 : 1.1) * dpi / 96.0;
    const auto scaled = [&](int v) { return static_cast<int>(v * scale + (v < 0 ? -0.5 : 0.5)); };
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    SetWindowPos(main, nullptr, 0, 0, scaled(MainFormClientWidth) + (window.right - window.left) - client.right,
                 scaled(MainFormClientHeight) + (window.bottom - window.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);

    // The description's containers by name, with the font each passes on.
    struct Container {
        HWND hwnd;
        TFont font;
    };
    std::map<std::string, Container> containers{{"", {main, windowFont}}};
    int id = 100;
    for (const ControlDesc& d : MainFormDescription()) {
        const auto parent = containers.find(d.parent);
        if (parent == containers.end()) continue;  // on a page not shown at start
        if (d.kind == ControlKind::TabSheet && !d.tabVisible) continue;
        const TFont f = d.style == TextStyle::Inherit ? parent->second.font : FontFor(d.style);
        const char* cls = "STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE, ex = 0;
        int width = d.width, height = d.height;
        switch (d.kind) {
            case ControlKind::PageControl: cls = WC_TABCONTROLA; style |= WS_TABSTOP | WS_CLIPSIBLINGS; break;
            case ControlKind::TabSheet: cls = "PlainPage"; ex = WS_EX_CONTROLPARENT; break;
            case ControlKind::GroupBox: cls = "BUTTON"; style |= BS_GROUPBOX; ex = WS_EX_CONTROLPARENT; break;
            case ControlKind::Label: {
                style |= SS_NOPREFIX;
                SelectObject(measure, font(f));
                SIZE extent{};
                GetTextExtentPoint32A(measure, d.text.c_str(), static_cast<int>(d.text.size()), &extent);
                width = static_cast<int>(extent.cx / scale) + 1;
                height = static_cast<int>(extent.cy / scale) + 1;
                break;
            }
            case ControlKind::Edit: cls = "EDIT"; style |= WS_TABSTOP | ES_AUTOHSCROLL; ex = WS_EX_CLIENTEDGE; break;
            case ControlKind::Button: cls = "BUTTON"; style |= WS_TABSTOP | BS_PUSHBUTTON; break;
            case ControlKind::ComboBox: cls = "COMBOBOX"; style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST; break;
            case ControlKind::CheckBox: cls = "BUTTON"; style |= WS_TABSTOP | BS_AUTOCHECKBOX; break;
            case ControlKind::RadioGroup: cls = "PlainPage"; ex = WS_EX_CONTROLPARENT; break;
        }
        if (!d.enabled) style |= WS_DISABLED;
        HWND hwnd = CreateWindowExA(ex, cls, d.kind == ControlKind::Edit ? "" : d.text.c_str(), style, scaled(d.left),
                                    scaled(d.top), scaled(width), scaled(height), parent->second.hwnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font(f)), FALSE);
        if (d.kind == ControlKind::PageControl) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>("Main Editing Page");
            SendMessageA(hwnd, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        if (d.kind == ControlKind::TabSheet) {
            RECT area;
            GetClientRect(parent->second.hwnd, &area);
            TabCtrl_AdjustRect(parent->second.hwnd, FALSE, &area);
            MoveWindow(hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
        }
        if (d.kind == ControlKind::PageControl || d.kind == ControlKind::TabSheet || d.kind == ControlKind::GroupBox)
            containers[d.name] = {hwnd, f};
    }
    DeleteDC(measure);
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(main, &window);
    SetWindowPos(main, nullptr, (area.left + area.right - (window.right - window.left)) / 2,
                 (area.top + area.bottom - (window.bottom - window.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    g_backend = g_built = g_made = Mark("made");
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    g_shown = Mark("shown");
    FirstFrame(main);
    Mark("frame");
    PrintFrame(main);
    return 0;
}

// The control before this one has been told everything by now.
void Told(double now) {
    if (!g_lastKind.empty()) g_peers[g_lastKind].told += now - g_lastEnd;
    g_lastKind.clear();
}
template <class F>
auto Timed(const char* kind, F make) {
    const double start = Now();
    Told(start);
    auto peer = make();
    g_lastEnd = Now();
    g_lastKind = kind;
    PeerTimes& t = g_peers[kind];
    ++t.count;
    t.make += g_lastEnd - start;
    return peer;
}

// Shows the editor's window and ends at its first frame, without running the
// event loop.
class FirstFrameBackend final : public Win32Backend {
public:
    FirstFrameBackend() { g_backend = Mark("backend"); }
    void AttachForm(TForm& form) override {
        g_built = Mark("built");
        Win32Backend::AttachForm(form);
        Told(Now());
        g_made = Mark("made");
    }
    std::unique_ptr<TFormPeer> MakePeer(TForm& c) override { return Timed("form", [&] { return Win32Backend::MakePeer(c); }); }
    std::unique_ptr<TLabelPeer> MakePeer(TLabel& c) override { return Timed("label", [&] { return Win32Backend::MakePeer(c); }); }
    std::unique_ptr<TEditPeer> MakePeer(TEdit& c) override { return Timed("edit", [&] { return Win32Backend::MakePeer(c); }); }
    std::unique_ptr<TButtonPeer> MakePeer(TButton& c) override { return Timed("button", [&] { return Win32Backend::MakePeer(c); }); }
    std::unique_ptr<TCheckBoxPeer> MakePeer(TCheckBox& c) override {
        return Timed("checkbox", [&] { return Win32Backend::MakePeer(c); });
    }
    std::unique_ptr<TComboBoxPeer> MakePeer(TComboBox& c) override {
        return Timed("combobox", [&] { return Win32Backend::MakePeer(c); });
    }
    std::unique_ptr<TRadioGroupPeer> MakePeer(TRadioGroup& c) override {
        return Timed("radiogroup", [&] { return Win32Backend::MakePeer(c); });
    }
    std::unique_ptr<TGroupBoxPeer> MakePeer(TGroupBox& c) override {
        return Timed("groupbox", [&] { return Win32Backend::MakePeer(c); });
    }
    std::unique_ptr<TTabSheetPeer> MakePeer(TTabSheet& c) override { return Timed("tabsheet", [&] { return Win32Backend::MakePeer(c); }); }
    std::unique_ptr<TPageControlPeer> MakePeer(TPageControl& c) override {
        return Timed("pagecontrol", [&] { return Win32Backend::MakePeer(c); });
    }
    void Run(TForm& form) override {
        Show(form);
        g_shown = Mark("shown");
        FirstFrame(MainWindow());
        Mark("frame");
        PrintFrame(MainWindow());
    }

};

}  // namespace

int main(int argc, char** argv) {
    g_main = Mark("main");
    if (argc == 4 && std::strcmp(argv[1], "--bare") == 0) return Bare(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "--plain") == 0) return Plain();
    FirstFrameBackend backend;
    return RunEditor(backend);
}
