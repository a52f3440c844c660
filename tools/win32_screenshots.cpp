// win32-screenshots OUTDIR: loads editme.dod from the current folder in the
// real Win32 window and saves a picture of each page as a .bmp, for the README:
// win32-PAGE.bmp at 96 DPI, win32-PAGE-DPI.bmp at any other.
#include "app/Main.h"
#include "ui/win32/win32_backend.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Kept global because the hook procedure has to pass it to CallNextHookEx and has no other way to
// reach it.
HHOOK g_hook = nullptr;

LRESULT CALLBACK PressOk(int code, WPARAM wParam, LPARAM lParam) {
    // HCBT_ACTIVATE comes before a window is activated, with its handle in wParam. Message boxes
    // use the dialog class "#32770", so their OK button gets a posted BM_CLICK, which is handled
    // once the box runs its own message loop.
    if (code == HCBT_ACTIVATE) {
        char cls[16] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), cls, sizeof cls);
        if (std::string(cls) == "#32770")
            PostMessageA(GetDlgItem(reinterpret_cast<HWND>(wParam), IDOK), BM_CLICK, 0, 0);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// About half a second of dispatching (20 rounds, 25 ms apart), so that painting and layout finish
// before a capture.
void Pump() {
    MSG msg;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(25);
    }
}

// Copies the client area from the screen, so the window has to be visible; anything covering it is
// captured as well.
bool SaveClientArea(HWND hwnd, const std::string& path) {
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int w = client.right, h = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = w;
    // A positive height gives a bottom-up bitmap, the row order a .bmp file stores.
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Rows are padded to 4 bytes: w = 101 gives 303 bytes, rounded up to 304.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(h));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly; a 24-bit bitmap has no colour table.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32-screenshots OUTDIR\n");
        return 2;
    }
    Win32Backend backend;
    TApplication app(backend);
    Application = &app;
    app.CreateForm(MainForm);
    backend.Show(*MainForm);
    // The window is pumped before the hook is installed, and the hook covers only this thread
    // until the loading click returns, so only boxes shown during the load are answered.
    Pump();
    g_hook = SetWindowsHookExA(WH_CBT, PressOk, nullptr, GetCurrentThreadId());
    MainForm->MainButton1->UserClick();
    UnhookWindowsHookEx(g_hook);
    int failures = 0;
    const std::pair<TTabSheet*, const char*> pages[] = {
        {MainForm->MainTabSheet, "main"}, {MainForm->BasicTabSheet, "basic"}, {MainForm->SkillTabSheet, "skills"}};
    for (const auto& [sheet, name] : pages) {
        MainForm->PageControl1->UserSelectPage(sheet);
        Pump();
        std::string path = std::string(argv[1]) + "/win32-" + name;
        // The DPI goes into the name only when it is not 96: win32-main.bmp at 96,
        // win32-main-144.bmp at 144.
        if (backend.Dpi() != 96) path += '-' + std::to_string(backend.Dpi());
        path += ".bmp";
        if (SaveClientArea(backend.MainWindow(), path)) std::printf("%s\n", path.c_str());
        else ++failures;
    }
    Application = nullptr;
    return failures ? 1 : 0;
}
