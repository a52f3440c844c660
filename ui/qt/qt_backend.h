// The Qt 6 Widgets backend: a native peer for every control, mirroring the
// control's state, and the user's actions reported back through the layer's
// entry points.
#pragma once

#include "ui/application.h"

#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QApplication;
class QWidget;

class QtBackend : public TBackend {
public:
    QtBackend(int& argc, char** argv);
    ~QtBackend() override;

    void AttachForm(TForm& form) override;
    void Run(TForm& mainForm) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

    // The native widget of a control, and the control of a widget (a radio
    // button answers for its group, a tab bar for its page control).
    QWidget* WidgetOf(const TControl& control) const;
    TControl* ControlOf(const QWidget* widget) const;
    // The form's top-level window.
    QWidget* Window(const TForm& form) const { return WidgetOf(form); }

    // Lays out and shows the window, centred on the screen.
    void Show(TForm& form);

    // Positions and sizes are designed for "MS Sans Serif"; where another
    // face stands in, its wider text gets room by scaling the layout.
    double Scale() const { return scale_; }
    int Scaled(int v) const { return static_cast<int>(v * scale_ + (v < 0 ? -0.5 : 0.5)); }

    // Native widgets for the controls of a page, made when its tab is first
    // shown: pages no one can reach yet cost nothing at start-up.
    void Realize(const TTabSheet& sheet);

private:
    friend class QtPeer;
    QWidget* MakeWidget(TControl* control, QWidget* window);
    void ChainTabOrder(TForm& form);
    void Register(QWidget* widget, TControl* control) { controls_.insert(widget, control); }
    void Forget(QWidget* widget) { controls_.remove(widget); }
    void FocusChanged(QWidget* now);

    std::unique_ptr<QApplication> app_;
    double scale_ = 1.0;
    std::vector<TControl*> deferred_;
    QHash<const QWidget*, TControl*> controls_;
    QHash<const TControl*, QWidget*> widgets_;
};

// Text in the savegame is 8-bit Windows-1252; Qt speaks Unicode.
QString FromAnsi(const std::string& text);
std::string ToAnsi(const QString& text, bool* lossless = nullptr);
