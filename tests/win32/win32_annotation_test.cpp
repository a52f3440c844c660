// When the window starts the system's annotation service: not while it is
// built and first painted, but when it is first asked for its accessible
// objects, and then everything kept for it is told at once. A stand-in
// service takes what the real one would (Wine's takes no names).
#include "tests/win32/win32_harness.h"

#include <oleacc.h>

namespace {

class Win32Annotations : public ::testing::Test {
protected:
    void SetUp() override {
        file->bytes = MakeSavegame({12, 0, false});
        h = std::make_unique<Win32Harness>(file, "", [this](Win32TestBackend& backend) { backend.standIn = told; });
    }
    void TearDown() override {
        h.reset();
    }
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    TMainForm& form() { return h->Form(); }
    HWND W(const TControl& c) { return h->Backend().WindowOf(c); }
    // What the service was told of every control of the form that has a
    // name, a description or is a radio group; "" when all of it is right.
    std::string Faults() {
        std::string faults;
        for (const auto& owned : form().Components()) {
            HWND hwnd = W(*owned);
            if (!hwnd) continue;
            const auto toldIn = [&](const std::map<HWND, std::string>& texts) {
                const auto it = texts.find(hwnd);
                return it == texts.end() ? std::string() : it->second;
            };
            // A control without a name of its own is named by its caption
            // label: labels are no windows here for the system to ask.
            std::string name = owned->AccessibleName();
            if (name.empty() && owned->CaptionLabel()) name = owned->CaptionLabel()->Caption();
            if (toldIn(told->names) != name) faults += " " + owned->Name + " named \"" + toldIn(told->names) + "\";";
            if (toldIn(told->descriptions) != owned->AccessibleDescription())
                faults += " " + owned->Name + " described \"" + toldIn(told->descriptions) + "\";";
            if (dynamic_cast<TRadioGroup*>(owned.get()) && !told->groupings.count(hwnd)) faults += " " + owned->Name + " no grouping;";
        }
        return faults;
    }

    std::shared_ptr<ToldAnnotations> told = std::make_shared<ToldAnnotations>();
    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::unique_ptr<Win32Harness> h;
};

TEST_F(Win32Annotations, TheServiceStartsWhenTheWindowIsFirstAskedAndIsToldEverythingThen) {
    // Built, shown, painted, its messages handled: no service yet.
    RedrawWindow(h->Backend().MainWindow(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    EXPECT_EQ(told->made, 0);
    EXPECT_FALSE(h->Backend().AnnotationsStarted());

    // The first LOAD names nothing new, but describes the old values.
    h->User().Click(*form().MainButton1);
    ASSERT_EQ(h->TakeBoxes(), std::vector<ShownBox>{FileOpenedBox});
    EXPECT_EQ(told->made, 0);

    // A screen reader asks the window for its object, as the system does
    // for AccessibleObjectFromWindow: the service starts, and is told what
    // every control's window is, the old values shown now included.
    SendMessageW(h->Backend().MainWindow(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    EXPECT_EQ(told->made, 1);
    EXPECT_GT(told->names.size(), 111u);
    EXPECT_EQ(Faults(), "");

    // From then on, told as it changes.
    h->User().Choose(*form().MainNPCComboBox, 2);
    EXPECT_EQ(Faults(), "");
    SendMessageW(W(*form().GoldEdit), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    EXPECT_EQ(told->made, 1) << "started once";
}

// The same start from a control's own window: a reader that follows the
// focus asks the edit first.
TEST_F(Win32Annotations, AnEditAskedFirstStartsItToo) {
    IAccessible* object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(W(*form().GoldEdit), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&object))))
        object->Release();
    EXPECT_EQ(told->made, 1);
    EXPECT_EQ(Faults(), "");
}

}  // namespace
