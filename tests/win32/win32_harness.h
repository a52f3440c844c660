// The Win32 window driven in-process: mouse and key messages posted to the
// real controls and handled by a message loop, real focus changes, and
// message boxes answered by pressing their buttons.
#pragma once

#include "tests/flows.h"
#include "ui/win32/win32_backend.h"

#include <deque>
#include <map>
#include <set>

struct BoxButtons {
    bool ok = false;
    bool cancel = false;
    int defaultId = 0;  // the button Enter presses
};

// What a stand-in for the system's annotation service was told, by window
// (names and descriptions as the system's code page has them).
struct ToldAnnotations {
    int made = 0;  // services made
    std::map<HWND, std::string> names, descriptions;
    std::set<HWND> groupings;
};

class Win32TestBackend final : public Win32Backend {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::deque<int> answers;
    std::vector<ShownBox> boxes;
    std::vector<BoxButtons> buttons;  // what each box really offered
    std::vector<bool> overWindow;     // for each box: was the main window shown?
    // Set before the form is made: the backend gets a stand-in annotation
    // service that takes everything and notes it here (Wine's takes nothing).
    std::shared_ptr<ToldAnnotations> standIn;

protected:
    HRESULT MakeAnnotationService(IAccPropServices** service) override;
};

class Win32Driver final : public UserDriver {
public:
    Win32Driver(Win32Backend& backend, TForm& form) : backend_(backend), form_(form) {}
    void Click(TButton& button) override;
    void Choose(TComboBox& list, int index) override;
    void Choose(TRadioGroup& group, int index) override;
    void Tick(TCheckBox& box, bool checked = true) override;
    void Focus(TControl& control) override;
    void TypeInto(TEdit& edit, const std::string& text) override;
    void Keys(TEdit& edit, const std::u16string& keys) override;
    void SelectAllAndType(TEdit& edit, const std::u16string& keys) override;
    void Paste(TEdit& edit, const std::u16string& text) override;
    std::u16string Shown(TEdit& edit) override;
    void Tab(bool backwards = false) override;
    void Arrow(ArrowKey key) override;
    void CtrlKey(char key) override;
    void Press(TShortCut key) override;
    void Close() override;
    void ShowPage(TPageControl& pages, TTabSheet& page) override;

private:
    HWND H(const TControl& c) const;
    // Input as it arrives from the user: posted to the window under the
    // mouse or with the focus, and handled by the message loop.
    void Pump();
    void ClickAt(HWND hwnd, POINT at);
    void ClickMiddle(HWND hwnd);
    void Key(UINT vk, bool shift = false);
    void Hold(int vk, bool down);
    void Char(char16_t c);
    void ClickToTheEnd(TEdit& edit);
    Win32Backend& backend_;
    TForm& form_;
};

class Win32Harness final : public FlowHarness {
public:
    // `startFile` as the program's argument; `prepare` runs on the backend
    // before the form is made.
    explicit Win32Harness(std::shared_ptr<MemoryFile> file, const std::string& startFile = {},
                          const std::function<void(Win32TestBackend&)>& prepare = {});
    ~Win32Harness() override;
    TMainForm& Form() override { return *form_; }
    UserDriver& User() override { return *user_; }
    void Answer(int button) override { backend_.answers.push_back(button); }
    std::vector<ShownBox> TakeBoxes() override;
    bool BoxesCameOverTheWindow() override;
    std::string AccessibleName(const TControl& control) override;
    std::string AccessibleDescription(const TControl& control) override;
    std::string AccessibleTextsUnreadable() override;
    TTabSheet* ShownPage() override;
    bool WaitCursorShown() override;
    // Windows: the list's value is its current item, its name the caption.
    std::string ListCurrent(const TComboBox& list) override;
    std::string ListCaption(const TComboBox& list) override { return AccessibleName(list); }
    Win32TestBackend& Backend() { return backend_; }
    Win32Driver& Driver() { return *user_; }

private:
    Win32TestBackend backend_;
    std::unique_ptr<TApplication> app_;
    TMainForm* form_ = nullptr;
    std::unique_ptr<Win32Driver> user_;
};

// What a screen reader gets from the standard accessible object of a window
// (AccessibleObjectFromWindow, OBJID_CLIENT): its name or its description,
// in the system's code page; "(no accessible object)" when there is none.
std::string AskAccessible(HWND hwnd, bool description);
// The role that object gives, or -1.
long AccessibleRole(HWND hwnd);
// How the system's annotation service answers a name put on a window:
// S_OK, or why not (Wine's answers E_NOTIMPL).
HRESULT AnnotationSupport();
