// Labels as the Win32 window really draws them, read back from its pixels:
// where each one's text lands, that all of it is there on one line, and that
// a change to a label or around it repaints what it should.
#include "tests/win32/win32_harness.h"

#include <cstdint>
#include <functional>
#include <set>
#include <sstream>

namespace {

// A picture as 0x00RRGGBB, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A DIB section to draw on or copy into, read back as a Picture.
class Canvas {
public:
    Canvas(HDC like, int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(like);
        dib_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old_ = SelectObject(dc_, dib_);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(dib_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    void Put(int x, int y, uint32_t rgb) {
        static_cast<uint32_t*>(bits_)[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = rgb;
    }
    Picture Take() const {
        GdiFlush();
        Picture p{width_, height_, {}};
        const auto* bits = static_cast<const uint32_t*>(bits_);
        p.pixels.assign(bits, bits + static_cast<size_t>(width_) * static_cast<size_t>(height_));
        for (auto& px : p.pixels) px &= 0xFFFFFF;
        return p;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP dib_;
    HGDIOBJ old_;
    void* bits_ = nullptr;
};

// What the window shows once every pending paint is done: the client area,
// children included, copied from the window's own DC.
Picture Shown(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    Canvas canvas(dc, client.right, client.bottom);
    BitBlt(canvas.Dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return canvas.Take();
}

// Every pixel painted afresh.
Picture Repainted(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return Shown(window);
}

int Differing(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// How a label's text should look: its font's colour, or the system's grey
// text inside a disabled container, as a disabled static control's.
COLORREF ExpectedColor(const TLabel& label) {
    if (!label.EnabledInTree()) return GetSysColor(COLOR_GRAYTEXT);
    switch (label.Font().Color) {
        case TColor::clWindowText: return GetSysColor(COLOR_WINDOWTEXT);
        case TColor::clBtnFace: return GetSysColor(COLOR_BTNFACE);
        case TColor::clBlack: return RGB(0, 0, 0);
        case TColor::clBlue: return RGB(0, 0, 255);
        case TColor::clRed: return RGB(255, 0, 0);
    }
    return RGB(0, 0, 0);
}

constexpr int kPad = 6;

// The caption as one line, in the label's font and colour, alone on the
// background at (kPad, kPad): all of the text, nothing cut or wrapped. The
// background is the dialog colour, or what `under` shows from (x0, y0) on
// (a themed page's own).
Picture Reference(Win32Backend& backend, const TLabel& label, HDC like, SIZE extent, const Picture* under = nullptr, int x0 = 0,
                  int y0 = 0) {
    Canvas canvas(like, extent.cx + 2 * kPad, extent.cy + 2 * kPad);
    RECT all{0, 0, extent.cx + 2 * kPad, extent.cy + 2 * kPad};
    FillRect(canvas.Dc(), &all, GetSysColorBrush(COLOR_BTNFACE));
    GdiFlush();
    if (under)
        for (int y = 0; y < all.bottom; ++y)
            for (int x = 0; x < all.right; ++x)
                if (under->Inside(x0 + x, y0 + y)) canvas.Put(x, y, under->At(x0 + x, y0 + y));
    HGDIOBJ old = SelectObject(canvas.Dc(), backend.FontFor(label.Font()));
    SetBkMode(canvas.Dc(), TRANSPARENT);
    SetTextColor(canvas.Dc(), ExpectedColor(label));
    RECT at{kPad, kPad, kPad + extent.cx, kPad + extent.cy};
    DrawTextA(canvas.Dc(), label.Caption().c_str(), static_cast<int>(label.Caption().size()), &at,
              DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(canvas.Dc(), old);
    return canvas.Take();
}

class Win32Labels : public ::testing::Test {
protected:
    void SetUp() override {
        file->bytes = MakeSavegame({12, 0, false});
        h = std::make_unique<Win32Harness>(file, "");
    }
    void TearDown() override {
        h.reset();
    }
    void Load() {
        h->User().Click(*h->Form().MainButton1);
        ASSERT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
    }
    TMainForm& form() { return h->Form(); }
    HWND Main() { return h->Backend().MainWindow(); }
    TLabel& L(const char* name) {
        auto* label = dynamic_cast<TLabel*>(form().FindComponent(name));
        if (!label) throw std::logic_error(std::string("no label ") + name);
        return *label;
    }

    // The label's bounds in the main window's client area.
    RECT Bounds(const TLabel& label) {
        RECT r = Win32Backend::LabelBounds(label);
        MapWindowPoints(Win32Backend::HostOf(label), Main(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // What is wrong with how the label is drawn, or "" when nothing is. Its
    // own pixels are those that change when it alone is hidden and shown
    // again.
    std::string Faults(TLabel& label) {
        std::ostringstream faults;
        HWND parent = Win32Backend::HostOf(label);
        const RECT own = Win32Backend::LabelBounds(label);
        const RECT b = Bounds(label);

        HDC dc = GetDC(parent);
        HGDIOBJ old = SelectObject(dc, h->Backend().FontFor(label.Font()));
        RECT calc{0, 0, 0, 0};
        DrawTextA(dc, label.Caption().c_str(), static_cast<int>(label.Caption().size()), &calc,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        const SIZE extent{calc.right - calc.left, calc.bottom - calc.top};
        const Picture ref = Reference(h->Backend(), label, dc, extent);
        ReleaseDC(parent, dc);
        // The box the one line takes: its extent, and any pixel inked past it.
        const uint32_t background = Rgb(GetSysColor(COLOR_BTNFACE));
        RECT ink{0, 0, extent.cx, extent.cy};
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x)
                if (ref.At(x, y) != background) {
                    ink.left = std::min<LONG>(ink.left, x - kPad);
                    ink.right = std::max<LONG>(ink.right, x - kPad + 1);
                    ink.bottom = std::max<LONG>(ink.bottom, y - kPad + 1);
                }
        const SIZE takes{ink.right - ink.left, ink.bottom};
        if (!label.Caption().empty() && (own.right - own.left != takes.cx || own.bottom - own.top != takes.cy))
            faults << " bounds " << own.right - own.left << "x" << own.bottom - own.top << " are not the box of the one line "
                   << takes.cx << "x" << takes.cy << " (its extent " << extent.cx << "x" << extent.cy << ");";

        label.SetVisible(false);
        const Picture without = Shown(Main());
        label.SetVisible(true);
        const Picture with = Shown(Main());
        int inside = 0, outside = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                if (with.At(x, y) == without.At(x, y)) continue;
                if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) ++inside;
                else if (outside++ == 0) faults << " drawn outside its bounds at (" << x << "," << y << ");";
            }
        if (outside) faults << " " << outside << " pixels outside;";
        if (label.Caption().empty()) {
            if (inside) faults << " an empty caption drew " << inside << " pixels;";
            return faults.str();
        }
        if (inside == 0) faults << " no text drawn;";

        // Every pixel of the whole line, in place and in its colour, drawn
        // over what lies behind the label.
        HDC like = GetDC(parent);
        const Picture onBackground = Reference(h->Backend(), label, like, extent, &without, b.left - ink.left - kPad, b.top - kPad);
        ReleaseDC(parent, like);
        int missing = 0, rightmost = -1;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x) {
                if (ref.At(x, y) == background) continue;
                const int wx = b.left - ink.left + x - kPad, wy = b.top + y - kPad;
                if (!with.Inside(wx, wy) || with.At(wx, wy) != onBackground.At(x, y)) {
                    ++missing;
                    rightmost = std::max(rightmost, x - kPad);
                }
            }
        if (missing)
            faults << " " << missing << " pixels of the one-line text are not shown, the rightmost at x=" << rightmost << " of "
                   << extent.cx << ";";
        return faults.str();
    }

    // Checks every label shown on the page now, and notes it as checked.
    void CheckPage(TTabSheet* page, const char* when) {
        std::string faults;
        for (const auto& c : form().Components()) {
            auto* label = dynamic_cast<TLabel*>(c.get());
            if (!label || label->Sheet() != page || !label->Visible()) continue;
            const std::string f = Faults(*label);
            if (!f.empty()) faults += "\n  " + label->Name + " \"" + label->Caption() + "\":" + f;
            checked.insert(label->Name);
        }
        EXPECT_EQ(faults, "") << "on " << page->Name << " " << when;
    }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::unique_ptr<Win32Harness> h;
    std::set<std::string> checked;
};

TEST_F(Win32Labels, EveryLabelIsDrawnWholeOnOneLineInsideItsBounds) {
    // Before a load, the groups that wait for it are disabled.
    CheckPage(form().MainTabSheet, "before a load");
    Load();
    for (TTabSheet* page : {form().MainTabSheet, form().BasicTabSheet, form().SkillTabSheet}) {
        h->User().ShowPage(*form().PageControl1, *page);
        CheckPage(page, "after a load");
    }
    std::set<std::string> all;
    for (const auto& c : form().Components())
        if (auto* label = dynamic_cast<TLabel*>(c.get()); label && label->Visible()) all.insert(label->Name);
    EXPECT_EQ(checked, all);
}

// The same, once the system has said the window is on a display of another
// scale (144 DPI from 96, 96 from any other): fonts made anew, every label
// measured again.
TEST_F(Win32Labels, EveryLabelIsWholeAfterAChangeOfScale) {
    Load();
    const int dpi = h->Backend().Dpi() == 96 ? 144 : 96;
    RECT r;
    GetWindowRect(Main(), &r);
    SendMessageA(Main(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
    ASSERT_EQ(h->Backend().Dpi(), dpi);
    for (TTabSheet* page : {form().MainTabSheet, form().BasicTabSheet, form().SkillTabSheet}) {
        h->User().ShowPage(*form().PageControl1, *page);
        CheckPage(page, "after the change of scale");
    }
}

// What a change leaves on the screen is what a full repaint would draw.
TEST_F(Win32Labels, AChangeRepaintsWhatItChanged) {
    Load();
    TFont bold = L("MainLabel5").Font();
    bold.Bold = true;
    TFont blue = L("MainLabel8").Font();
    blue.Color = TColor::clBlue;
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a longer caption", [&] { form().GoldLabel->SetCaption("4294967295"); }},
        {"a shorter caption", [&] { form().GoldLabel->SetCaption("7"); }},
        {"an empty caption", [&] { form().GoldLabel->SetCaption(""); }},
        {"a bold font", [&] { L("MainLabel5").SetFont(bold); }},
        {"another colour", [&] { L("MainLabel8").SetFont(blue); }},
        {"hidden", [&] { L("MainLabel10").SetVisible(false); }},
        {"shown", [&] { L("MainLabel10").SetVisible(true); }},
        {"its group disabled", [&] { form().MainGroupBox4->SetEnabled(false); }},
        {"its group enabled", [&] { form().MainGroupBox4->SetEnabled(true); }},
        {"another page", [&] { h->User().ShowPage(*form().PageControl1, *form().BasicTabSheet); }},
        {"a caption on the page shown", [&] { form().ClassLabel->SetCaption("Knight of the Long Name"); }},
    };
    for (const auto& [what, change] : changes) {
        const Picture before = Repainted(Main());
        change();
        const Picture after = Shown(Main());
        EXPECT_GT(Differing(before, after), 0) << what << " changed nothing on the screen";
        EXPECT_EQ(Differing(after, Repainted(Main())), 0) << what << " left the screen unlike a full repaint";
    }
}

}  // namespace
