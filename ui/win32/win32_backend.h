// The Win32 backend: a native window for every control but labels and group
// boxes (the window they lie on draws them), mirroring the control's state, and the
// user's actions (BN_CLICKED, CBN_SELCHANGE, EN_CHANGE, focus arriving at a
// control, a tab chosen) reported back through the layer's entry points. A
// window's control is tied to the window itself, a control's window is its
// peer's: the backend keeps no list of either.
#pragma once

#include "ui/application.h"

#include <windows.h>
// The API names it MessageBoxA; the layer calls its own MessageBox.
#undef MessageBox

#include <map>
#include <string>
#include <utility>
#include <vector>

struct IAccPropServices;

class Win32Backend : public TBackend, public TWidgetSet {
public:
    Win32Backend();
    ~Win32Backend() override;

    void AttachForm(TForm& form) override;
    void Run(TForm& mainForm) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    // The wait cursor at once, and as the answer of every window of ours to
    // WM_SETCURSOR until it is taken off; then the window under the mouse
    // shows its own again without waiting for the mouse to move.
    void SetCursor(TCursor cursor) override;

    // Positions the window, centred on the work area, and shows it.
    void Show(TForm& form);
    // Nothing queued for the thread, not even a paint: the window's frame is
    // out, and the controls still without a window get theirs, a slice at a
    // time until something arrives. Whether any are left.
    bool RealiseWhileIdle(TForm& form);
    // A key with Ctrl that a form has as a shortcut: given to the form, and
    // true, for the message loop to pass it by.
    bool TranslateShortCut(const MSG& msg);

    static HWND WindowOf(const TControl& control);
    static TControl* ControlOf(HWND hwnd);
    // The buttons of a radio group, by item.
    static const std::vector<HWND>& RadioButtons(const TRadioGroup& group);
    // The index in the tab control of a page whose tab is shown, or -1.
    static int TabIndexOf(const TTabSheet& page);
    // Where a label's text goes, in its host window's client area; empty
    // while the label has no peer.
    static RECT LabelBounds(const TLabel& label);
    // Where a group box's frame and caption go, in its host window's client
    // area; empty while the group has no peer.
    static RECT GroupBoxBounds(const TGroupBox& group);
    // The window a control lies on (its parent's, or for a control inside a
    // group box, the window the group box lies on), and where the client
    // area of the control's parent starts in that window's.
    HWND Host(const TControl& control, POINT& origin) const;
    static HWND HostOf(const TControl& control);
    // Where the control's window goes in its host's client area.
    RECT Placement(const TControl& control) const;

    // The order of the windows on each host, top first, as the backend made
    // and moved them: a window is made below its siblings, and only the
    // backend moves them, so whether one already follows another needs no
    // round trip to the window system.
    void Stack(HWND host, HWND child) { stacking_[host].push_back(child); }
    bool Follows(HWND host, HWND child, HWND after) const;
    void Restack(HWND host, HWND child, HWND after);
    void Unstack(HWND child);
    HWND MainWindow() const { return main_; }
    // The program drops the window: its end is no reason to quit.
    void ForgetMainWindow() { main_ = nullptr; }

    // Positions and sizes are designed for "MS Sans Serif" at 96 DPI. The
    // layout scales with the DPI of the window's display, and where the
    // system puts another face in place of that one (as Wine does), by a
    // tenth more on top, to give its wider text room.
    double Scale() const { return scale_; }
    int Scaled(int v) const { return static_cast<int>(v * scale_ + (v < 0 ? -0.5 : 0.5)); }
    // Scaled by the DPI alone: font heights, and sizes that follow the font.
    int DpiScaled(int v) const { return MulDiv(v, dpi_, 96); }
    int Dpi() const { return dpi_; }
    // The window came to a display of another scale (WM_DPICHANGED): it
    // takes the rectangle the system suggests, and every control is laid out
    // again, and given its font, at the new scale.
    void Rescale(TForm& form, int dpi, const RECT* suggested);

    // Everything the form's window procedure does, for every window of ours.
    LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

    std::unique_ptr<TFormPeer> MakePeer(TForm& form) override;
    std::unique_ptr<TLabelPeer> MakePeer(TLabel& label) override;
    std::unique_ptr<TEditPeer> MakePeer(TEdit& edit) override;
    std::unique_ptr<TButtonPeer> MakePeer(TButton& button) override;
    std::unique_ptr<TCheckBoxPeer> MakePeer(TCheckBox& box) override;
    std::unique_ptr<TComboBoxPeer> MakePeer(TComboBox& list) override;
    std::unique_ptr<TRadioGroupPeer> MakePeer(TRadioGroup& group) override;
    std::unique_ptr<TGroupBoxPeer> MakePeer(TGroupBox& group) override;
    std::unique_ptr<TTabSheetPeer> MakePeer(TTabSheet& sheet) override;
    std::unique_ptr<TPageControlPeer> MakePeer(TPageControl& pages) override;

    HFONT FontFor(const TFont& font);
    // The theme the system's buttons are drawn with, for what the backend
    // draws as they would; null without one.
    HANDLE ButtonTheme();
    // A tab page's themed background (the tab control's body) as a brush,
    // made again when the page's size changes; null where there is none.
    HBRUSH PageBrush(HWND page);
    HDC MeasuringDC();
    // Where a label's text inks, in `font`: its box, and how far right of the
    // box's left edge the text starts.
    struct Ink {
        SIZE size{0, 0};
        int lead = 0;
    };
    Ink InkOf(HFONT font, const std::string& text);
    // Hidden tabs are taken out of the tab control and put back in their place.
    void SyncTabs(const TPageControl& pages);

    // While the backend itself changes a window, what it reports is not the
    // user's. Such changes nest (a tab control synced while the window is
    // rescaled), so a scope gives back the state it found, not false, and
    // gives it back when an exception leaves it too.
    bool Syncing() const { return syncing_; }
    class SyncingScope {
    public:
        explicit SyncingScope(Win32Backend& backend) : backend_(backend), was_(backend.syncing_) { backend.syncing_ = true; }
        ~SyncingScope() { backend_.syncing_ = was_; }
        SyncingScope(const SyncingScope&) = delete;
        SyncingScope& operator=(const SyncingScope&) = delete;

    private:
        Win32Backend& backend_;
        const bool was_;
    };

    // What a screen reader is told of a window beyond what the system works
    // out from it, through the system's annotation service. An empty text
    // gives the system's own answer back. `annotated` keeps whether the
    // window carries one of ours, so an empty text costs nothing until then.
    // The service (COM, oleacc) is started only when a window of ours is
    // first asked for its accessible objects (WM_GETOBJECT): a start that no
    // screen reader watches does without it. Until then what each window is
    // to be told is kept, and told when it starts.
    enum class Annotation { Name, Description };
    void Annotate(HWND hwnd, Annotation what, const std::string& text, bool& annotated);
    // A radio group's window is a plain container: announced as a grouping.
    void AnnotateAsGrouping(HWND hwnd);
    // The service's answer to the last annotation that failed, or S_OK; the
    // result of starting it when there is none.
    HRESULT AnnotationStatus() const { return annotationStatus_; }
    void StartAnnotations();
    bool AnnotationsStarted() const { return annotationsTried_; }
    // The window is gone: nothing kept for it is told.
    void ForgetAnnotations(HWND hwnd) { pending_.erase(hwnd); }

protected:
    // Makes the system's annotation service; a test can give another.
    virtual HRESULT MakeAnnotationService(IAccPropServices** service);

private:
    // The control's window as the control stands: in its place (or `at`),
    // enabled, shown and titled as it is.
    HWND Create(TControl& control, const char* cls, DWORD style, DWORD ex, const std::string& text = {}, const RECT* at = nullptr);

    HWND main_ = nullptr;
    bool syncing_ = false;
    bool waiting_ = false;  // the wait cursor is on
    std::map<std::string, HFONT> fonts_;
    struct PageBackground {
        SIZE size{0, 0};
        HBRUSH brush = nullptr;
    };
    std::map<HWND, PageBackground> pageBackgrounds_;
    std::map<HWND, std::vector<HWND>> stacking_;
    HANDLE buttonTheme_ = nullptr;
    bool buttonThemeOpened_ = false;
    void ForgetTheme();
    // Text is measured on one memory DC: a window's own DC costs a round trip
    // to the window manager each time under Wine.
    HDC measuring_ = nullptr;
    std::map<std::pair<HFONT, std::string>, Ink> inks_;
    HBITMAP inkPicture_ = nullptr;
    void* inkBits_ = nullptr;
    SIZE inkPictureSize_{0, 0};
    int nextId_ = 100;
    double scale_ = 1.0;
    double faceFactor_ = 1.0;
    int dpi_ = 96;
    IAccPropServices* AnnotationService();
    IAccPropServices* annotations_ = nullptr;
    bool annotationsTried_ = false;
    bool comStarted_ = false;
    HRESULT annotationStatus_ = S_OK;
    struct PendingAnnotation {
        std::string name, description;
        bool grouping = false;
    };
    std::map<HWND, PendingAnnotation> pending_;
};
