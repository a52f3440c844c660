// The Qt 6 Widgets backend: a native peer for every control, mirroring the
// control's state, and the user's actions reported back through the layer's
// entry points. Widgets are found from their controls' peers, controls from
// their widgets; the backend keeps no list of either.
#pragma once

#include "ui/application.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <thread>

class QApplication;
class QWidget;

class QtBackend : public TBackend, public TWidgetSet {
public:
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;

    void AttachForm(TForm& form) override { form.Realise(*this); }
    void Run(TForm& mainForm) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    // The application's override cursor, which every window and widget
    // shows, put on and taken off again as one.
    void SetCursor(TCursor cursor) override;

    // The native widget of a control (null until it has one), and the
    // control of a widget (a radio button answers for its group, a tab bar
    // for its page control).
    static QWidget* WidgetOf(const TControl& control);
    static TControl* ControlOf(const QWidget* widget);
    // The form's top-level window.
    static QWidget* Window(const TForm& form) { return WidgetOf(form); }

    // Lays out and shows the window, centred on the screen.
    void Show(TForm& form);

    // Positions and sizes are designed for "MS Sans Serif"; where another
    // face stands in, its wider text gets room by scaling the layout.
    double Scale() const { return scale_; }
    int Scaled(int v) const { return static_cast<int>(v * scale_ + (v < 0 ? -0.5 : 0.5)); }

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
    void Realised(TForm& form) override { ChainTabOrder(form); }

    // Qt keeps one focus chain for the window: made again, once, after a
    // control's place in it changed.
    void ChainTabOrderLater(const TControl& control);

private:
    void ChainTabOrder(TForm& form);
    void FocusChanged(QWidget* now);

    // Reads fontconfig's configuration while Qt starts; done before the
    // first font is asked for.
    std::jthread fontconfig_;
    std::unique_ptr<QApplication> app_;
    double scale_ = 1.0;
    bool overriding_ = false;  // the one override cursor of ours is on Qt's stack
};

// Text in the savegame is 8-bit Windows-1252; Qt speaks Unicode.
QString FromAnsi(const std::string& text);
std::optional<std::string> ToAnsi(const QString& text);
