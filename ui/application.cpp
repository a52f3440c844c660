/*
 * Runs the main form through the backend and keeps the cursor right while message boxes are up:
 * boxesUp_ counts the open boxes, and while any box is up SetCursor only records the cursor, which
 * the last box to close puts back.
 */
#include "ui/application.h"

TApplication* Application = nullptr;

void TApplication::Run() {
    if (mainForm_) backend_.Run(*mainForm_);
}

void TApplication::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    // While a box is up, the box's end puts it on.
    if (boxesUp_ == 0) backend_.SetCursor(cursor);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // Only the outermost box switches to crDefault and back, so nested boxes don't flicker. The
    // destructor restores the cursor even when the backend's MessageBox throws.
    class BoxUp {
    public:
        explicit BoxUp(TApplication& app) : app_(app) {
            if (app_.boxesUp_++ == 0 && app_.cursor_ != TCursor::crDefault) app_.backend_.SetCursor(TCursor::crDefault);
        }
        ~BoxUp() {
            if (--app_.boxesUp_ == 0 && app_.cursor_ != TCursor::crDefault) app_.backend_.SetCursor(app_.cursor_);
        }

    private:
        TApplication& app_;
    } up(*this);
    return backend_.MessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& e) { MessageBox(e.what(), Title, BoxOk | BoxIconError); }
