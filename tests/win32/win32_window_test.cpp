// What only the real Win32 window shows: tabs taken out and put back,
// disabled groups, the frame, the real message boxes, and the system's
// upper-casing.
#include "tests/win32/win32_harness.h"

#include <filesystem>
#include <fstream>

#include <commctrl.h>
#include <oleacc.h>

namespace {

class Win32Window : public ::testing::Test {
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
    HWND W(const TControl* c) { return h->Backend().WindowOf(*c); }
    TMainForm& form() { return h->Form(); }
    static std::string Text(HWND hwnd) {
        char buf[256] = {};
        GetWindowTextA(hwnd, buf, sizeof buf);
        return buf;
    }

    std::shared_ptr<MemoryFile> file = std::make_shared<MemoryFile>();
    std::unique_ptr<Win32Harness> h;
};

TEST_F(Win32Window, HiddenTabsAreTakenOutAndPutBackInOrder) {
    HWND tabs = W(form().PageControl1);
    EXPECT_EQ(TabCtrl_GetItemCount(tabs), 1);
    Load();
    ASSERT_EQ(TabCtrl_GetItemCount(tabs), 3);
    const char* captions[] = {"Main Editing Page", "Basic Character Stats", "Skills and Spells"};
    for (int i = 0; i < 3; ++i) {
        char buf[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(buf, captions[i]);
    }
    h->User().ShowPage(*form().PageControl1, *form().SkillTabSheet);
    EXPECT_EQ(form().PageControl1->ActivePage(), form().SkillTabSheet);
    EXPECT_TRUE(IsWindowVisible(W(form().SkillTabSheet)));
    EXPECT_FALSE(IsWindowVisible(W(form().MainTabSheet)));
}

BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Idle after its first frame, the window makes the windows of the pages whose
// tabs are hidden, a slice at a time between messages: the first LOAD, which
// shows those tabs, makes none, and Tab then walks the page it shows.
TEST_F(Win32Window, TheIdleWindowMakesThePagesWindowsBeforeTheFirstLoad) {
    HWND main = h->Backend().MainWindow();
    RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(W(form().MightEdit), nullptr) << "not made for the first frame";
    for (int round = 0; h->Backend().RealiseWhileIdle(form()); ++round) {
        ASSERT_LT(round, 1000);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    for (const auto& c : form().Components()) EXPECT_NE(c->Peer(), nullptr) << c->Name;
    const auto windows = [&] {
        int n = 0;
        EnumChildWindows(main, CountWindow, reinterpret_cast<LPARAM>(&n));
        return n;
    };
    const int before = windows();
    Load();
    EXPECT_EQ(windows(), before) << "the LOAD made windows";
    h->User().ShowPage(*form().PageControl1, *form().BasicTabSheet);
    h->User().Focus(*form().MightEdit);
    h->User().Tab();
    EXPECT_EQ(form().ActiveControl(), form().IntellectEdit);
    EXPECT_EQ(GetFocus(), W(form().IntellectEdit));
}

TEST_F(Win32Window, DisabledGroupsTakeNoInput) {
    EXPECT_FALSE(IsWindowEnabled(W(form().GoldEdit)));
    EXPECT_FALSE(IsWindowEnabled(W(form().MainButton3)));
    EXPECT_FALSE(IsWindowEnabled(W(form().MainNPCComboBox)));
    Load();
    EXPECT_TRUE(IsWindowEnabled(W(form().GoldEdit)));
    EXPECT_TRUE(IsWindowEnabled(W(form().MainButton3)));
}

TEST_F(Win32Window, AFixedDialogFrameWithACloseBoxOnly) {
    HWND main = h->Backend().MainWindow();
    const LONG style = GetWindowLongA(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, h->Backend().Scaled(632));
    EXPECT_EQ(client.bottom, h->Backend().Scaled(453));
    EXPECT_EQ(Text(main), form().Caption());
}


TEST_F(Win32Window, TheConfirmationOffersOkAndCancelAndErrorsOnlyOk) {
    Load();
    h->Backend().buttons.clear();
    file->exists = false;
    h->Answer(AnswerOk);
    h->User().Click(*form().MainButton3);
    const auto boxes = h->TakeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], ConfirmBox);
    const auto& buttons = h->Backend().buttons;
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0].ok && buttons[0].cancel);
    EXPECT_EQ(buttons[0].defaultId, IDOK);
    EXPECT_TRUE(buttons[1].ok && !buttons[1].cancel);

    // A file changed since the load: the question's safe answer is the default.
    file->exists = true;
    file->bytes[static_cast<size_t>(BlockPosition(static_cast<int64_t>(file->bytes.size()), 7) + 684)] ^= 1;
    const auto changed = file->bytes;
    h->Backend().buttons.clear();
    h->Answer(AnswerOk);
    h->Answer(AnswerCancel);
    h->User().Click(*form().MainButton3);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{ConfirmBox, {"EDITME.DOD has changed since it was loaded.\nSave anyway and overwrite those changes?",
                                                                  "Warning: File Changed", 0x131}}));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[1].ok && buttons[1].cancel);
    EXPECT_EQ(buttons[1].defaultId, IDCANCEL);
    EXPECT_EQ(file->bytes, changed);
}

TEST_F(Win32Window, TheNameCheckUpperCasesWithTheSystem) {
    EXPECT_EQ(AnsiUpperCase("sheila"), "SHEILA");
    EXPECT_EQ(AnsiUpperCase("\xE9lise"), "\xC9LISE");
}

// Around the names the window gives (see Flows, which reads them back where
// the system can): what a screen reader gets from the system by itself, and
// that the window put every name to the system's annotation service.
TEST_F(Win32Window, ScreenReadersFindEveryNamedControlAndButtonCaptions) {
    Load();
    for (const TButton* button : {form().MainButton1, form().MainButton3})
        EXPECT_EQ(AskAccessible(W(button), false), button->Caption());
    int named = 0;
    for (const auto& owned : form().Components()) {
        if (owned->AccessibleName().empty()) continue;
        ++named;
        SCOPED_TRACE(owned->Name);
        EXPECT_NE(AccessibleRole(W(owned.get())), -1) << "no accessible object for its window";
    }
    EXPECT_GT(named, 111) << "the spell boxes and more";
    const HRESULT support = AnnotationSupport();
    // Where the service refuses, the window heard the very refusal: it asked.
    EXPECT_EQ(h->Backend().AnnotationStatus(), SUCCEEDED(support) ? S_OK : support);
    if (FAILED(support)) return;
    for (const TRadioGroup* radio : {form().SkillRadioGroup, form().VoiceRadioGroup, form().PortraitRadioGroup})
        EXPECT_EQ(AccessibleRole(W(radio)), ROLE_SYSTEM_GROUPING) << radio->Name;
}

// The windows whose value changed, as the system told a screen reader.
std::vector<HWND>* g_valueChanges = nullptr;
void CALLBACK NoteValueChange(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
    if (g_valueChanges && object == OBJID_CLIENT) g_valueChanges->push_back(hwnd);
}

// The list's value is its current item, its name the caption above it; a
// new current item is told as a change of value.
TEST_F(Win32Window, ListsTellTheirCurrentItemAndEachChangeOfIt) {
    std::vector<HWND> heard;
    g_valueChanges = &heard;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, NoteValueChange,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const auto pump = [] {
        MSG msg;
        for (int i = 0; i < 5; ++i) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(20);
        }
    };
    const auto heardFrom = [&](const TControl* c) { return std::count(heard.begin(), heard.end(), W(c)); };
    Load();
    pump();
    EXPECT_GE(heardFrom(form().MainNPCComboBox), 1) << "the load chooses the first character";
    heard.clear();
    h->User().Choose(*form().MainNPCComboBox, 2);
    pump();
    EXPECT_GE(heardFrom(form().MainNPCComboBox), 1) << "by the user";
    EXPECT_GE(heardFrom(form().SkillComboBox), 1) << "by the editor: another character shows the first skill";
    UnhookWinEvent(hook);
    g_valueChanges = nullptr;

    const std::string value = h->ListCurrent(*form().MainNPCComboBox);
    if (value.empty()) GTEST_SKIP() << "this system's standard accessible object of a drop-down list gives no value (Wine's does not)";
    EXPECT_EQ(value, form().MainNPCComboBox->Items()[2]);
    if (SUCCEEDED(AnnotationSupport())) {
        EXPECT_EQ(h->ListCaption(*form().MainNPCComboBox), "Select the character you wish to edit below:");
    }
}

TEST_F(Win32Window, AnExceptionInAHandlerIsShownAndTheWindowGoesOn) {
    form().MainButton1->OnClick = [](TObject*) { throw std::runtime_error("Out of cheese"); };
    h->User().Click(*form().MainButton1);
    EXPECT_EQ(h->TakeBoxes(), (std::vector<ShownBox>{{"Out of cheese", "Zarnok Editor", 0x10}}));
    EXPECT_TRUE(IsWindowVisible(h->Backend().MainWindow()));
}

}  // namespace

namespace {

// The Windows file stream on a real file, through the real window.
TEST(Win32OnDisk, LoadEditSaveInTheCurrentFolder) {
    WorkingFolder folder("win32");
    const std::vector<uint8_t> original = MakeSavegame({8, 600000, true});
    folder.Put(original);
    {
        Win32Harness h(nullptr, "");
        h.User().Click(*h.Form().MainButton1);
        h.User().TypeInto(*h.Form().GoldEdit, "42");
        h.Answer(AnswerOk);
        h.User().Click(*h.Form().MainButton3);
        EXPECT_EQ(h.TakeBoxes(), (std::vector<ShownBox>{FileOpenedBox, ConfirmBox, FileOpenedBox}));
    }
    // A file with stray bytes in names, skills and spells: only the gold changes.
    std::vector<uint8_t> expected = original;
    ExpectNumber(expected, GoldPosition(600000), 4, 42);
    EXPECT_EQ(FirstDifference(folder.Get(), expected), -1);
    // Beside the savegame only the backup of the file as it was.
    EXPECT_EQ(folder.Entries(), 2u);
    const auto backups = std::vector<std::filesystem::directory_entry>(std::filesystem::directory_iterator("backups"), {});
    ASSERT_EQ(backups.size(), 1u);
    std::ifstream in(backups[0].path(), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), original);
}

}  // namespace


namespace {

// The edit's own Undo (its context menu sends it WM_UNDO) is the form's: it
// takes back the window's last step, in its own character, never typing in
// the edit behind the layer's back.
TEST_F(Win32Window, AnEditsOwnUndoIsTheFormsUndo) {
    Load();
    const uint32_t mightA = form().Characters[2].Might;
    h->User().Choose(*form().MainNPCComboBox, 2);
    h->User().ShowPage(*form().PageControl1, *form().BasicTabSheet);
    h->User().TypeInto(*form().MightEdit, "200");
    h->User().ShowPage(*form().PageControl1, *form().MainTabSheet);
    h->User().Choose(*form().MainNPCComboBox, 4);
    h->User().ShowPage(*form().PageControl1, *form().BasicTabSheet);
    HWND edit = W(form().MightEdit);
    EXPECT_NE(SendMessageW(edit, EM_CANUNDO, 0, 0), 0);
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(form().CurrentCharacter, 2);
    EXPECT_EQ(Text(edit), std::to_string(mightA));
    EXPECT_EQ(GetFocus(), edit);
    // Once more: nothing left to undo, and the edit does nothing of its own.
    SendMessageW(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), std::to_string(mightA));
}

}  // namespace


namespace {

// The end of the desktop session ends the editor without a close: the edits
// not saved are kept, flushed, and the savegame is not written.
TEST_F(Win32Window, TheEndOfTheSessionKeepsTheUnsavedEdits) {
    const std::vector<uint8_t> original = file->bytes;
    Load();
    h->User().TypeInto(*form().GoldEdit, "4321");
    const auto files = std::dynamic_pointer_cast<MemoryFileSystem>(form().Files);
    ASSERT_NE(files, nullptr);
    auto kept = [&]() -> std::shared_ptr<MemoryFile> {
        for (const auto& [path, f] : files->files)
            if (f->exists && path.find("-unsaved-") != std::string::npos) return f;
        return nullptr;
    };
    ASSERT_NE(kept(), nullptr) << "kept from the step on";
    auto flushed = [&] {
        const auto& log = kept()->log;
        return std::any_of(log.begin(), log.end(), [](const MemoryFile::Record& r) { return r.op == MemoryFile::Op::Sync; });
    };
    EXPECT_FALSE(flushed()) << "a step's keeping is not flushed";
    HWND window = W(&form());
    EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    ASSERT_NE(kept(), nullptr);
    EXPECT_TRUE(flushed());
    const std::string text(kept()->bytes.begin(), kept()->bytes.end());
    EXPECT_NE(text.find("\"gold\": 4321"), std::string::npos) << text;
    EXPECT_EQ(file->bytes, original);
}

}  // namespace
