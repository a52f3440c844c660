// One suite of user flows, run against every backend: the headless one in
// editor_tests, the Qt one in qt_tests, each with a harness of its own.
#pragma once

#include "tests/testing.h"
#include "ui/user_driver.h"

class FlowHarness {
public:
    virtual ~FlowHarness() = default;
    virtual TMainForm& Form() = 0;
    virtual UserDriver& User() = 0;
    // The answer for the next message box (OK when none is queued).
    virtual void Answer(int button) = 0;
    virtual std::vector<ShownBox> TakeBoxes() = 0;
    // Did every box so far come up over the window, shown? (Headless: no
    // window, nothing to come before.)
    virtual bool BoxesCameOverTheWindow() { return true; }
    // What a screen reader is told of a control, as the platform's
    // accessibility interface answers it; the headless window has none and
    // tells what the layer holds.
    virtual std::string AccessibleName(const TControl& control) = 0;
    virtual std::string AccessibleDescription(const TControl& control) = 0;
    // What a screen reader is told a list's current item is, and what it is
    // told the list is for.
    virtual std::string ListCurrent(const TComboBox& list) = 0;
    virtual std::string ListCaption(const TComboBox& list) = 0;
    // The page the native window shows.
    virtual TTabSheet* ShownPage() = 0;
    // Does the window show the wait cursor, the mouse over one of its edits?
    virtual bool WaitCursorShown() = 0;
    // Why this system cannot tell what the window gave it, or empty.
    virtual std::string AccessibleTextsUnreadable() { return {}; }
};

// Each test executable links one backend's harness. The window works on
// `file`, or on the real file system when it is null; given `startFile`, it
// starts on that file as the program does, before it is shown.
std::unique_ptr<FlowHarness> MakeFlowHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile = {});
std::unique_ptr<FlowHarness> MakeHeadlessHarness(std::shared_ptr<MemoryFile> file, const std::string& startFile = {});
