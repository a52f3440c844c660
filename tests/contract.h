// One suite of the widget contract, run against every backend: the headless
// one in editor_tests, Qt in qt_tests, Win32 in win32_tests. Each links the
// harness of its backend.
#pragma once

#include "ui/application.h"
#include "ui/user_driver.h"

#include <memory>
#include <utility>

class ContractHarness {
public:
    virtual ~ContractHarness() = default;
    // Gives the form its native window, shows it and makes it the active one.
    virtual void Show(TForm& form) = 0;
    // A user at that form's window.
    virtual UserDriver& User(TForm& form) = 0;
    // The control the native window says has focus (climbing from a
    // widget inside a control to the control).
    virtual TControl* NativeFocus(TForm& form) = 0;
    // The group's button the native window has focus on and the one it
    // shows checked, by item; -1 for none.
    virtual std::pair<int, int> NativeRadio(TRadioGroup& group) = 0;
    // The backend, as the application object's.
    virtual TBackend& Backend() = 0;
    // The button the next message box is answered with, pressed as a user
    // presses it (AnswerOk, AnswerCancel, AnswerYes, AnswerNo).
    virtual void Answer(int button) = 0;
};

std::unique_ptr<ContractHarness> MakeContractHarness();
