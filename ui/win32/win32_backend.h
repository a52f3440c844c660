// The Win32 backend: a native window for every control, mirroring the
// control's state, and the user's actions (BN_CLICKED, CBN_SELCHANGE,
// EN_CHANGE, focus arriving at a control, a tab chosen) reported back
// through the layer's entry points.
#pragma once

#include "ui/application.h"

#include <windows.h>
// The API names it MessageBoxA; the layer calls its own MessageBox.
#undef MessageBox

#include <map>
#include <string>
#include <vector>

class Win32Backend : public TBackend {
public:
    Win32Backend();
    ~Win32Backend() override;

    void AttachForm(TForm& form) override;
    void Run(TForm& mainForm) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

    // Positions the window, centred on the work area, and shows it.
    void Show(TForm& form);

    HWND WindowOf(const TControl& control) const;
    TControl* ControlOf(HWND hwnd) const;
    // The buttons of a radio group, by item.
    const std::vector<HWND>& RadioButtons(const TRadioGroup& group) const;
    // The index in the tab control of each page whose tab is shown.
    int TabIndexOf(const TTabSheet& page) const;
    HWND MainWindow() const { return main_; }

    // Positions and sizes are designed for "MS Sans Serif"; where the system
    // puts another face in its place (as Wine does), its wider text gets room
    // by scaling the layout.
    double Scale() const { return scale_; }
    int Scaled(int v) const { return static_cast<int>(v * scale_ + (v < 0 ? -0.5 : 0.5)); }

    // Everything the form's window procedure does, for every window of ours.
    LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

private:
    friend class Win32Peer;
    HFONT FontFor(const TFont& font);
    HDC MeasuringDC();
    void Report(TControl* control, WORD code, HWND from);
    void SyncTabs(TPageControl& pages);
    void Realize(const TTabSheet& sheet);
    void MakeWindows(const std::vector<TControl*>& controls);

    HWND main_ = nullptr;
    TForm* form_ = nullptr;
    std::map<HWND, TControl*> controls_;
    std::map<const TControl*, HWND> windows_;
    std::map<const TRadioGroup*, std::vector<HWND>> radios_;
    std::map<const TPageControl*, std::vector<TTabSheet*>> shownTabs_;
    std::map<std::string, HFONT> fonts_;
    // Text is measured on one memory DC: a window's own DC costs a round trip
    // to the window manager each time under Wine.
    HDC measuring_ = nullptr;
    std::vector<TControl*> deferred_;
    int nextId_ = 100;
    bool syncing_ = false;
    double scale_ = 1.0;
};
