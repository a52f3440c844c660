// What a user does to the window, as tests drive it. The headless driver
// plays the platform and calls the layer's entry points as a native backend
// does; a native backend's driver sends real key and mouse events, which
// reach the same entry points.
#pragma once

#include "ui/controls.h"

#include <string>

enum class ArrowKey { Up, Down, Left, Right };

class UserDriver {
public:
    virtual ~UserDriver() = default;
    virtual void Click(TButton& button) = 0;
    virtual void Choose(TComboBox& list, int index) = 0;
    virtual void Choose(TRadioGroup& group, int index) = 0;
    virtual void Tick(TCheckBox& box, bool checked = true) = 0;
    virtual void Focus(TControl& control) = 0;
    // Select everything in the edit and type `text` over it, key by key.
    virtual void TypeInto(TEdit& edit, const std::string& text) = 0;
    // Into the edit, the caret to the end of its text, then one key for
    // each character: u'\b' is Backspace, anything else is typed as it is,
    // in the code page or not.
    virtual void Keys(TEdit& edit, const std::u16string& keys) = 0;
    // A click in the middle of the edit, Ctrl+A, then one key for each
    // character of `keys`, as Keys types them (without moving the caret).
    virtual void SelectAllAndType(TEdit& edit, const std::u16string& keys) = 0;
    // Into the edit, the caret to the end, and `text` pasted there.
    virtual void Paste(TEdit& edit, const std::u16string& text) = 0;
    // What the native edit shows.
    virtual std::u16string Shown(TEdit& edit) = 0;
    virtual void Tab(bool backwards = false) = 0;
    // An arrow key, where focus is.
    virtual void Arrow(ArrowKey key) = 0;
    // Ctrl and `key` (an upper-case letter), where focus is.
    virtual void CtrlKey(char key) = 0;
    // A key with its modifiers (scShift, scCtrl, scAlt), where focus is.
    virtual void Press(TShortCut key) = 0;
    // The window's close box.
    virtual void Close() = 0;
    // A click on the page's tab.
    virtual void ShowPage(TPageControl& pages, TTabSheet& page) = 0;
};
