// What a user does to the window, as tests drive it. The headless driver
// calls the layer's entry points directly; a native backend's driver sends
// real key and mouse events, which reach the same entry points.
#pragma once

#include "ui/controls.h"

#include <string>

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
    virtual void Tab(bool backwards = false) = 0;
    virtual void ShowPage(TPageControl& pages, TTabSheet& page) = 0;
};
