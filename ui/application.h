// The application object: the main form, the event loop, modal message boxes
// and the exception display. What is native about them is the backend's.
#pragma once

#include "ui/controls.h"

#include <exception>
#include <memory>
#include <string>

// Message box flags and answers, as the Windows API numbers them.
// (Named apart from windows.h's macros, which the Win32 backend includes.)
inline constexpr unsigned BoxOk = 0x00;
inline constexpr unsigned BoxOkCancel = 0x01;
inline constexpr unsigned BoxYesNo = 0x04;
inline constexpr unsigned BoxIconError = 0x10;
inline constexpr unsigned BoxIconQuestion = 0x20;
inline constexpr unsigned BoxIconWarning = 0x30;
inline constexpr unsigned BoxIconInformation = 0x40;
inline constexpr unsigned BoxDefaultButton2 = 0x100;  // the second button (Cancel) is the default
inline constexpr int AnswerOk = 1;
inline constexpr int AnswerCancel = 2;
inline constexpr int AnswerYes = 6;
inline constexpr int AnswerNo = 7;

// The mouse cursor over the application's windows.
enum class TCursor { crDefault, crHourGlass };

class TBackend {
public:
    virtual ~TBackend() = default;
    // Gives every control of the form a native peer (or none, headless).
    virtual void AttachForm(TForm& form) = 0;
    // Shows the main form and runs until it is closed.
    virtual void Run(TForm& mainForm) = 0;
    // Modal; returns the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No).
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // Over every window of the application (crDefault: each window's own
    // again), at once, while a handler still runs.
    virtual void SetCursor(TCursor cursor) = 0;
};

class TApplication : public TObject {
public:
    explicit TApplication(TBackend& backend) : backend_(backend) {}

    std::string Title = "Zarnok Editor";

    void Initialize() {}

    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        if (!mainForm_) mainForm_ = form.get();
        backend_.AttachForm(*form);
        forms_.push_back(std::move(form));
    }

    TForm* MainForm() const { return mainForm_; }
    void Run();
    // A box is answered with the usual cursor, whatever the window behind it
    // is busy with; the application's cursor comes back once it is answered.
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    // The cursor over the application's windows, as the classic libraries'
    // screen cursor: crHourGlass while the user must wait.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    // The exception's message, the application's title, the error icon.
    void ShowException(const std::exception& e);
    TBackend& Backend() const { return backend_; }

private:
    TBackend& backend_;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    TCursor cursor_ = TCursor::crDefault;
    int boxesUp_ = 0;
};

// The wait cursor from Show() until the guard goes or End() is called, then
// the cursor there was before; left by an exception too. Made before work
// that may turn out long, and shown once the work knows it is: a short one
// never flickers the cursor.
class TWaitCursor {
public:
    explicit TWaitCursor(TApplication& application) : application_(application) {}
    ~TWaitCursor() { End(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

    void Show() {
        if (shown_) return;
        before_ = application_.Cursor();
        shown_ = true;
        application_.SetCursor(TCursor::crHourGlass);
    }
    void End() {
        if (!shown_) return;
        shown_ = false;
        application_.SetCursor(before_);
    }

private:
    TApplication& application_;
    TCursor before_ = TCursor::crDefault;
    bool shown_ = false;
};

// The one application object, while one exists.
extern TApplication* Application;
