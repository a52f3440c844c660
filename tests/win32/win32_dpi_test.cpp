// The Win32 window at the display's scale: laid out from the form's 96-DPI
// places at the DPI it starts at (the test command runs these under Wine at
// 96 and, with the system's LogPixels set before Wine starts, at 144), and
// laid out again when the system says the scale changed (WM_DPICHANGED,
// which Wine never sends: sent here as the system would).
#include "tests/win32/win32_harness.h"

#include <commctrl.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr UINT kDpiChanged = 0x02E0;

// Every native window of the form, every label and every group box (the
// window they lie on draws those two), by name: its rectangle in the client
// area of its container. Radio buttons as GROUP[i].
std::map<std::string, RECT> Layout(TForm& form, HWND main) {
    std::map<std::string, RECT> layout;
    const auto windowRect = [&](HWND hwnd) {
        RECT r;
        GetWindowRect(hwnd, &r);
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // Where the control's container starts on the window the control lies on.
    const auto inContainer = [&](const TControl& c, RECT r) {
        if (auto* group = dynamic_cast<const TGroupBox*>(c.Parent()); group && !Win32Backend::WindowOf(*group)) {
            const RECT g = Win32Backend::GroupBoxBounds(*group);
            OffsetRect(&r, -g.left, -g.top);
        }
        return r;
    };
    form.ForEachInside([&](TControl& c) {
        if (auto* label = dynamic_cast<TLabel*>(&c)) {
            if (c.Peer()) layout[c.Name] = inContainer(c, Win32Backend::LabelBounds(*label));
            return;
        }
        if (auto* group = dynamic_cast<TGroupBox*>(&c); group && c.Peer() && !Win32Backend::WindowOf(c)) {
            layout[c.Name] = inContainer(c, Win32Backend::GroupBoxBounds(*group));
            return;
        }
        // A drop-down list's window is as tall as its list open; shut, its
        // height is the field's.
        HWND hwnd = Win32Backend::WindowOf(c);
        if (!hwnd) return;
        RECT r = inContainer(c, windowRect(hwnd));
        if (dynamic_cast<TComboBox*>(&c)) {
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (GetComboBoxInfo(hwnd, &info)) r.bottom = r.top + (info.rcItem.bottom + info.rcItem.top);
        }
        layout[c.Name] = r;
        if (auto* group = dynamic_cast<TRadioGroup*>(&c)) {
            const auto& buttons = Win32Backend::RadioButtons(*group);
            for (size_t i = 0; i < buttons.size(); ++i) layout[c.Name + "[" + std::to_string(i) + "]"] = windowRect(buttons[i]);
        }
    });
    RECT client;
    GetClientRect(main, &client);
    layout["(client)"] = client;
    return layout;
}

std::string Text(const std::map<std::string, RECT>& layout) {
    std::ostringstream out;
    for (const auto& [name, r] : layout) out << name << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    return out.str();
}

class Win32Dpi : public ::testing::Test {
protected:
    void SetUp() override {
        file->bytes = MakeSavegame({12, 0, false});
        h = std::make_unique<Win32Harness>(file);
        h->User().Click(*h->Form().MainButton1);
        ASSERT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
    }
    void TearDown() override {
        h.reset();
    }
    HWND Main() { return h->Backend().MainWindow(); }
    TMainForm& form() { return h->Form(); }
    // Every page's controls realised (the harness starts on the first).
    std::map<std::string, RECT> WholeLayout() {
        for (TTabSheet* page : {form().BasicTabSheet, form().SkillTabSheet, form().MainTabSheet})
            h->User().ShowPage(*form().PageControl1, *page);
        return Layout(form(), Main());
    }
    // The system's message for a move to a display of `dpi`, with the window
    // rectangle it suggests: the same top left, the size scaled.
    void ChangeDpi(int dpi) {
        RECT r;
        GetWindowRect(Main(), &r);
        const int from = h->Backend().Dpi();
        RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, dpi, from), r.top + MulDiv(r.bottom - r.top, dpi, from)};
        SendMessageA(Main(), kDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::unique_ptr<Win32Harness> h;
};

// The DPI the test command set for this run of Wine is the one the window has.
TEST_F(Win32Dpi, TheWindowTakesTheDisplaysDpi) {
    const char* expected = std::getenv("ZARNOK_EXPECT_DPI");
    if (!expected) GTEST_SKIP() << "ZARNOK_EXPECT_DPI is not set: no DPI was asked of Wine";
    EXPECT_EQ(h->Backend().Dpi(), std::atoi(expected));
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), std::atoi(expected));
    ReleaseDC(nullptr, screen);
}

// At 96 DPI the window is the one it has always been: every rectangle as
// recorded (tests/fixtures/win32_layout_96.txt, from the build before the
// window scaled with the display, under Wine's stand-in face).
TEST_F(Win32Dpi, At96DpiEveryRectangleIsTheRecordedOne) {
    if (h->Backend().Dpi() != 96) GTEST_SKIP() << "the display is at " << h->Backend().Dpi() << " DPI";
    const std::string actual = Text(WholeLayout());
    std::ofstream("win32_layout_96.actual.txt") << actual;
    std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "win32_layout_96.txt");
    ASSERT_TRUE(in) << "no fixture";
    std::stringstream recorded;
    recorded << in.rdbuf();
    EXPECT_EQ(actual, recorded.str());
}

// Whatever the scale it starts at, a change of scale lays every control out
// at the new one: the window and each rectangle scale together (within the
// rounding of a pixel or two), every control stays inside its group box,
// and going back gives back exactly the layout it left.
TEST_F(Win32Dpi, AChangeOfScaleLaysTheWindowOutAgain) {
    const int start = h->Backend().Dpi();
    const int other = start == 96 ? 144 : 96;
    const auto before = WholeLayout();
    ChangeDpi(other);
    EXPECT_EQ(h->Backend().Dpi(), other);
    const auto after = WholeLayout();
    ASSERT_EQ(after.size(), before.size());
    const double k = static_cast<double>(other) / start;
    std::string faults;
    for (const auto& [name, b] : before) {
        const RECT& a = after.at(name);
        // Labels are measured in their font, which is made for the DPI: their
        // size follows the face's own hinting, not the factor.
        TControl* component = form().FindComponent(name);
        const bool label = dynamic_cast<TLabel*>(component) != nullptr;
        // The tab control places its pages below tabs as tall as its font.
        if (dynamic_cast<TTabSheet*>(component)) continue;
        const LONG slack = label ? std::lround(3 * k) : 2;
        const LONG want[] = {std::lround(b.left * k), std::lround(b.top * k), std::lround(b.right * k), std::lround(b.bottom * k)};
        const LONG got[] = {a.left, a.top, a.right, a.bottom};
        // A label's place; a drop-down list's place and width (its field is
        // as tall as its font); every other control's whole rectangle.
        const int checked = label ? 2 : dynamic_cast<TComboBox*>(component) ? 3 : 4;
        for (int i = 0; i < checked; ++i)
            if (std::abs(got[i] - want[i]) > slack) {
                std::ostringstream f;
                f << "\n  " << name << " " << a.left << " " << a.top << " " << a.right << " " << a.bottom << ", want about "
                  << want[0] << " " << want[1] << " " << want[2] << " " << want[3];
                faults += f.str();
                break;
            }
    }
    EXPECT_EQ(faults, "");
    // Inside its group box, every control (the layout is in the group's own
    // client area), and each radio button inside its group.
    std::string outside;
    const auto inside = [&](const std::string& name, const RECT& g) {
        const RECT& r = after.at(name);
        if (r.left < 0 || r.top < 0 || r.right > g.right - g.left || r.bottom > g.bottom - g.top) outside += " " + name;
    };
    form().ForEachInside([&](TControl& c) {
        if (auto* group = dynamic_cast<TGroupBox*>(c.Parent()); group && after.count(c.Name)) inside(c.Name, after.at(group->Name));
        if (auto* radio = dynamic_cast<TRadioGroup*>(&c); radio && after.count(c.Name))
            for (size_t i = 0; i < radio->Items().size(); ++i) inside(c.Name + "[" + std::to_string(i) + "]", after.at(c.Name));
    });
    EXPECT_EQ(outside, "") << "outside their group box at " << other << " DPI";
    // The frame around the client area as the system draws it at that DPI.
    RECT client;
    GetClientRect(Main(), &client);
    EXPECT_NEAR(client.right, before.at("(client)").right * k, 2);
    EXPECT_NEAR(client.bottom, before.at("(client)").bottom * k, 2);

    ChangeDpi(start);
    EXPECT_EQ(Text(WholeLayout()), Text(before)) << "back at " << start << " DPI";
}

// The common controls the manifest asks for: version 6, from its assembly,
// and the buttons (a push button, a check box, a radio button) are of that
// version: they answer for their ideal size, which the classic ones cannot.
// (Wine's version 6 controls answer CCM_GETVERSION with 0, or 5 for a list
// view, so that message cannot tell here.)
TEST_F(Win32Dpi, TheControlsAreVersion6) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("comctl32.dll"), path, sizeof path);
    std::string module = path;
    for (char& ch : module) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(module.find("microsoft.windows.common-controls_6595b64144ccf1df_6."), std::string::npos) << path;
    const std::pair<const char*, HWND> buttons[] = {
        {"MainButton1", h->Backend().WindowOf(*form().MainButton1)},
        {"FireCheckBox1", h->Backend().WindowOf(*form().SpellCheckBoxes[0][0])},
        {"VoiceRadioGroup[0]", Win32Backend::RadioButtons(*form().VoiceRadioGroup).at(0)},
    };
    for (const auto& [name, hwnd] : buttons) {
        SIZE ideal{};
        EXPECT_TRUE(SendMessageA(hwnd, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) << name;
        EXPECT_GT(ideal.cx, 0) << name;
    }
}

}  // namespace
