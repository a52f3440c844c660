#include "ui/qt/qt_backend.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>

#include <fontconfig/fontconfig.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <map>

// ---- Windows-1252 <-> Unicode -------------------------------------------------

QString FromAnsi(const std::string& text) { return QString::fromStdU16String(UnicodeFromAnsi(text)); }

std::optional<std::string> ToAnsi(const QString& text) { return AnsiFromUnicode(text.toStdU16String()); }

namespace {

// ---- What a widget is made with ---------------------------------------------------

QColor ColorOf(TColor c) {
    switch (c) {
        case TColor::clWindowText: return QApplication::palette().color(QPalette::WindowText);
        case TColor::clBtnFace: return QApplication::palette().color(QPalette::Button);
        case TColor::clBlack: return QColor(0, 0, 0);
        case TColor::clBlue: return QColor(0, 0, 255);
        case TColor::clRed: return QColor(255, 0, 0);
    }
    return QColor(0, 0, 0);
}

// The design's face where the system has it, else a plain sans-serif of the
// same pixel height. Chosen once by name: a face Qt has to look for among
// fallbacks costs a font-configuration search for every font made from it.
// Looked up in the list of installed families, which the first font needs
// anyway; QFontDatabase::hasFamily would first run fontconfig's substitution
// rules for each name asked, a face never installed included.
const QString& FamilyFor(const std::string& name) {
    static std::map<std::string, QString> chosen;
    auto it = chosen.find(name);
    if (it != chosen.end()) return it->second;
    const QStringList installed = QFontDatabase::families();
    QString family;
    for (const QString& candidate : {QString::fromStdString(name), QStringLiteral("Liberation Sans"),
                                     QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")})
        if (installed.contains(candidate, Qt::CaseInsensitive)) {
            family = candidate;
            break;
        }
    return chosen.emplace(name, family).first->second;
}

QFont FontOf(const TFont& f) {
    QFont font;
    if (const QString& family = FamilyFor(f.Name); !family.isEmpty()) font.setFamily(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(f.Height);
    font.setBold(f.Bold);
    font.setUnderline(f.Underline);
    return font;
}

// The widget's tie to its control, which lives as long as the peer does.
constexpr const char* kControl = "zarnokControl";

void Tie(QWidget* widget, TControl* control) {
    widget->setProperty(kControl, QVariant::fromValue(static_cast<void*>(control)));
}

// What the user did, reported; a refusal has already put the widget back.
template <class F>
void Report(F&& report) {
    try {
        report();
    } catch (const EUserActionRefused&) {
    }
}

// Each keystroke, paste or cut is asked of the layer before the edit takes it.
class LayerValidator final : public QValidator {
public:
    LayerValidator(TEdit& edit, QObject* parent) : QValidator(parent), edit_(edit) {}
    State validate(QString& input, int&) const override { return edit_.Accepts(ToAnsi(input)) ? Acceptable : Invalid; }

private:
    TEdit& edit_;
};

// A radio group: flat, no caption. The arrow keys on its buttons are the
// layer's: Qt's own would move by the buttons' places and check nothing
// when no button is checked.
class RadioGroupWidget final : public QWidget {
public:
    explicit RadioGroupWidget(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {}
    QButtonGroup* Group() const { return group_; }
    std::vector<QRadioButton*> buttons;
    std::function<void(bool forward)> arrow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Right: arrow(true); return true;
            case Qt::Key_Up:
            case Qt::Key_Left: arrow(false); return true;
            default: return false;
        }
    }

private:
    QButtonGroup* group_;
};

// The key of a key event as the layer writes keys (a virtual-key code), or 0
// for one the layer gives no meaning.
char LayerKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<char>('0' + (key - Qt::Key_0));
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return vkTab;
        case Qt::Key_PageUp: return vkPrior;
        case Qt::Key_PageDown: return vkNext;
        case Qt::Key_Backspace: return vkBack;
        default: return 0;
    }
}

// A key with Ctrl or Alt, or Tab, pressed in one of the forms' windows goes
// to the form first, before the widget with focus sees it: shortcuts, the
// form's own undo (before QLineEdit's), and Tab and the page keys, which the
// layer's tab sequence decides as on every backend.
class ShortCutFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods & Qt::MetaModifier) return false;
        const char code = LayerKey(key->key());
        const bool tab = code == vkTab;
        if (!code || (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && !tab)) return false;
        TControl* control = QtBackend::ControlOf(static_cast<QWidget*>(watched));
        TForm* form = control ? control->Form() : nullptr;
        if (!form) return false;
        TShortCut shortCut = static_cast<unsigned char>(code);
        if ((mods & Qt::ShiftModifier) || key->key() == Qt::Key_Backtab) shortCut |= scShift;
        if (mods & Qt::ControlModifier) shortCut |= scCtrl;
        if (mods & Qt::AltModifier) shortCut |= scAlt;
        bool taken = false;
        Report([&] { taken = form->UserShortCut(shortCut, key->isAutoRepeat()); });
        return taken;
    }
};

// The window's close box (and the window manager's close): the form hears of
// it, and the window closes, asking nothing.
class CloseFilter final : public QObject {
public:
    CloseFilter(TForm& form, QObject* parent) : QObject(parent), form_(form) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) form_.UserClose();
        return false;
    }

private:
    TForm& form_;
};

// Made for the window's own widgets; Qt's answer for every other.
QAccessibleInterface* AccessibleFor(const QString&, QObject* object) {
    // A radio group is a plain widget, which Qt presents as an anonymous
    // client area; presented as a grouping, as a group box is, its name and
    // description reach a screen reader as the context of its buttons.
    if (auto* group = dynamic_cast<RadioGroupWidget*>(object)) return new QAccessibleWidget(group, QAccessible::Grouping);
    return nullptr;
}

// ---- Peers ---------------------------------------------------------------------

class QtPeerBase {
public:
    QtPeerBase(QtBackend& backend, TControl& control, QWidget* widget)
        : backend_(backend), control_(control), widget_(widget) {
        Tie(widget, &control);
        widget->setObjectName(QString::fromStdString(control.Name));
    }
    virtual ~QtPeerBase() {
        if (widget_) widget_->setProperty(kControl, QVariant());
    }
    QWidget* Widget() const { return widget_.data(); }

protected:
    QtBackend& backend_;
    TControl& control_;
    // Child widgets go with the window, which may go first.
    QPointer<QWidget> widget_;
};

template <class Interface>
class QtPeer : public Interface, public QtPeerBase {
public:
    using QtPeerBase::QtPeerBase;
    void SetBounds(int left, int top, int width, int height) override {
        if (widget_)
            widget_->setGeometry(backend_.Scaled(left), backend_.Scaled(top), backend_.Scaled(width), backend_.Scaled(height));
    }
    void SetEnabled(bool enabled) override {
        if (widget_) widget_->setEnabled(enabled);
    }
    void SetVisible(bool visible) override {
        if (widget_) widget_->setVisible(visible);
    }
    void SetFont(const TFont& f, bool own) override {
        // A widget without a font of its own takes its parent's in Qt too:
        // only own fonts are set, which keeps the window light.
        if (!own || !widget_) return;
        widget_->setFont(FontOf(f));
        if (f.Color == TColor::clWindowText) return;
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::WindowText, ColorOf(f.Color));
        palette.setColor(QPalette::ButtonText, ColorOf(f.Color));
        palette.setColor(QPalette::Text, ColorOf(f.Color));
        widget_->setPalette(palette);
    }
    void SetTabOrder(int) override { backend_.ChainTabOrderLater(control_); }
    // Qt falls back on its own text (a button's caption) while these are empty.
    void SetAccessibleName(const std::string& name) override {
        if (widget_ && widget_->accessibleName() != FromAnsi(name)) widget_->setAccessibleName(FromAnsi(name));
    }
    void SetAccessibleDescription(const std::string& description) override {
        if (widget_ && widget_->accessibleDescription() != FromAnsi(description))
            widget_->setAccessibleDescription(FromAnsi(description));
    }
    // The label as the widget's buddy: Qt reports it as the widget's
    // labelled-by relation, which a screen reader reads as the caption.
    // Qt's focus notification reports the move.
    void SetFocus() override {
        if (widget_) widget_->setFocus(Qt::OtherFocusReason);
    }
    void SetCaptionLabel(const TLabel* label) override {
        if (buddyOf_) buddyOf_->setBuddy(nullptr);
        buddyOf_ = label ? qobject_cast<QLabel*>(QtBackend::WidgetOf(*label)) : nullptr;
        if (buddyOf_ && widget_) buddyOf_->setBuddy(widget_);
    }

private:
    QPointer<QLabel> buddyOf_;
};

class QtLabelPeer final : public QtPeer<TLabelPeer> {
public:
    QtLabelPeer(QtBackend& backend, TLabel& label, QWidget* parent) : QtPeer(backend, label, new QLabel(parent)) {
        Label()->setTextFormat(Qt::PlainText);
    }
    void SetBounds(int left, int top, int, int) override {
        // A label sizes itself to its text.
        Label()->move(backend_.Scaled(left), backend_.Scaled(top));
    }
    void SetFont(const TFont& f, bool own) override {
        QtPeer::SetFont(f, own);
        if (own && !Label()->text().isEmpty()) Fit();
    }
    void SetCaption(const std::string& caption) override {
        Label()->setText(FromAnsi(caption));
        Fit();
    }

private:
    QLabel* Label() const { return static_cast<QLabel*>(widget_.data()); }
    // One measure of the text, which is what QLabel's own size hint comes to
    // for a plain one-line label without margin or indent; adjustSize would
    // shape it three times.
    void Fit() {
        Label()->resize(Label()->fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs,
                                                            Label()->text()).size());
    }
};

// QLineEdit lays out its empty text in the application's default font before
// it takes its own, which with Qt's default loads a face the window never
// shows (its file, its engine, its fontconfig match). Made while the default
// is the edit's own font, then put back, so message boxes and menus keep the
// system's font. What stays is Qt's note that the program set the default:
// a desktop theme's font changed while the editor runs no longer reaches them.
QLineEdit* MakeLineEdit(const TFont& f, QWidget* parent) {
    const QFont saved = QGuiApplication::font();
    QGuiApplication::setFont(FontOf(f));
    auto* line = new QLineEdit(parent);
    QGuiApplication::setFont(saved);
    return line;
}

// Ctrl with a letter goes to the layer before QLineEdit's own shortcuts: what
// Ctrl+A does is the layer's rule, the same on every backend.
class CtrlKeysToLayer final : public QObject {
public:
    CtrlKeysToLayer(TEdit& edit, QObject* parent) : QObject(parent), edit_(edit) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier || key->key() < Qt::Key_A || key->key() > Qt::Key_Z)
            return false;
        const char letter = static_cast<char>('A' + (key->key() - Qt::Key_A));
        // The override only asks whether the edit wants the key: it does
        // when the layer gives it a meaning, and the press then comes here.
        if (event->type() == QEvent::ShortcutOverride) {
            if (letter == 'A') event->accept();
            return false;
        }
        bool taken = false;
        Report([&] { taken = edit_.UserCtrlKey(letter); });
        return taken;
    }

private:
    TEdit& edit_;
};

class QtEditPeer final : public QtPeer<TEditPeer> {
public:
    QtEditPeer(QtBackend& backend, TEdit& edit, QWidget* parent)
        : QtPeer(backend, edit, MakeLineEdit(edit.Font(), parent)) {
        QLineEdit* line = Line();
        line->setValidator(new LayerValidator(edit, line));
        line->installEventFilter(new CtrlKeysToLayer(edit, line));
        QObject::connect(line, &QLineEdit::textEdited, line, [&edit](const QString& text) { edit.UserTextChanged(ToAnsi(text)); });
        // The edit's menu without an Undo or Redo of its own: the form's
        // history, on the keys, is the only one. Made here rather than taken
        // from Qt's standard menu, whose actions are not named in every
        // version to leave two out by.
        line->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(line, &QWidget::customContextMenuRequested, line, [line](const QPoint& at) {
            auto* menu = new QMenu(line);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            const bool selected = line->hasSelectedText();
            const bool editable = line->isEnabled() && !line->isReadOnly();
            menu->addAction(QLineEdit::tr("Cu&t"), QKeySequence::Cut, line, &QLineEdit::cut)->setEnabled(selected && editable);
            menu->addAction(QLineEdit::tr("&Copy"), QKeySequence::Copy, line, &QLineEdit::copy)->setEnabled(selected);
            menu->addAction(QLineEdit::tr("&Paste"), QKeySequence::Paste, line, &QLineEdit::paste)->setEnabled(editable);
            menu->addAction(QLineEdit::tr("Delete"), line, [line] { line->del(); })->setEnabled(selected && editable);
            menu->addSeparator();
            menu->addAction(QLineEdit::tr("Select All"), QKeySequence::SelectAll, line, &QLineEdit::selectAll)
                ->setEnabled(!line->text().isEmpty());
            menu->popup(line->mapToGlobal(at));
        });
    }
    // Set even when it is what the edit shows: setText drops the edit's own
    // undo history, which must never outlive the value it was typed into.
    void SetText(const std::string& text) override {
        const QSignalBlocker block(Line());
        Line()->setText(FromAnsi(text));
    }
    // The validator asks the layer: QLineEdit's own limit would cut text
    // that the editor puts there.
    void SetMaxLength(int) override {}
    void SelectAll() override { Line()->selectAll(); }

private:
    QLineEdit* Line() const { return static_cast<QLineEdit*>(widget_.data()); }
};

class QtButtonPeer final : public QtPeer<TButtonPeer> {
public:
    QtButtonPeer(QtBackend& backend, TButton& button, QWidget* parent) : QtPeer(backend, button, new QPushButton(parent)) {
        Push()->setAutoDefault(false);
        QObject::connect(Push(), &QPushButton::clicked, Push(), [&button] { Report([&] { button.UserClick(); }); });
    }
    void SetCaption(const std::string& caption) override { Push()->setText(FromAnsi(caption)); }

private:
    QPushButton* Push() const { return static_cast<QPushButton*>(widget_.data()); }
};

class QtCheckBoxPeer final : public QtPeer<TCheckBoxPeer> {
public:
    QtCheckBoxPeer(QtBackend& backend, TCheckBox& box, QWidget* parent) : QtPeer(backend, box, new QCheckBox(parent)) {
        // Toggled, not clicked: a screen reader's toggle action clicks
        // nothing. What the layer sets is set with the signals blocked.
        QObject::connect(Box(), &QCheckBox::toggled, Box(), [&box](bool on) { Report([&] { box.UserSetChecked(on); }); });
    }
    void SetChecked(bool checked) override {
        const QSignalBlocker block(Box());
        Box()->setChecked(checked);
    }

private:
    QCheckBox* Box() const { return static_cast<QCheckBox*>(widget_.data()); }
};

// Qt on Linux names a drop-down list by its current item, as screen readers
// there expect, and leaves what the list is for to its label's relation.
// A new current item is a new name: said so whoever chose it.
class QtComboBoxPeer final : public QtPeer<TComboBoxPeer> {
public:
    QtComboBoxPeer(QtBackend& backend, TComboBox& list, QWidget* parent) : QtPeer(backend, list, new QComboBox(parent)) {
        Combo()->setEditable(false);
        QObject::connect(Combo(), &QComboBox::activated, Combo(), [this, &list](int index) {
            Report([&] { list.UserSelect(index); });
            AnnounceName();
        });
    }
    void SetItems(const std::vector<std::string>& items) override {
        const QSignalBlocker block(Combo());
        Combo()->clear();
        for (const auto& item : items) Combo()->addItem(FromAnsi(item));
        AnnounceName();
    }
    void SetItemIndex(int index) override {
        const QSignalBlocker block(Combo());
        Combo()->setCurrentIndex(index);
        AnnounceName();
    }
    void SetDropDownCount(int count) override { Combo()->setMaxVisibleItems(count); }
    // Qt sizes the list's items by their font.
    void SetItemHeight(int) override {}

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget_.data()); }
    void AnnounceName() {
        if (Combo()->currentText() == announced_) return;
        announced_ = Combo()->currentText();
        QAccessibleEvent event(Combo(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    QString announced_;
};

class QtRadioGroupPeer final : public QtPeer<TRadioGroupPeer> {
public:
    QtRadioGroupPeer(QtBackend& backend, TRadioGroup& group, QWidget* parent)
        : QtPeer(backend, group, new RadioGroupWidget(parent)), group_(group) {
        Radio()->arrow = [&group](bool forward) { Report([&] { group.UserArrow(forward); }); };
    }
    ~QtRadioGroupPeer() override {
        if (widget_)
            for (QRadioButton* b : Radio()->buttons) b->setProperty(kControl, QVariant());
    }
    void SetBounds(int left, int top, int width, int height) override {
        QtPeer::SetBounds(left, top, width, height);
        LayOut();
    }
    void SetItems(const std::vector<std::string>& items) override {
        RadioGroupWidget* radio = Radio();
        for (QRadioButton* b : radio->buttons) delete b;
        radio->buttons.clear();
        int id = 0;
        for (const auto& item : items) {
            auto* b = new QRadioButton(FromAnsi(item), radio);
            radio->Group()->addButton(b, id++);
            radio->buttons.push_back(b);
            // The button's own toggled, which the layer's settings block (the
            // group's would still come): a click, a key or a screen reader's
            // toggle action alike.
            QObject::connect(b, &QRadioButton::toggled, radio, [this, b](bool on) {
                const auto at = std::find(Radio()->buttons.begin(), Radio()->buttons.end(), b);
                if (on && at != Radio()->buttons.end())
                    Report([&] { group_.UserSelect(static_cast<int>(at - Radio()->buttons.begin())); });
            });
            Tie(b, &group_);
            b->installEventFilter(radio);
            if (radio->isVisible()) b->show();
        }
        LayOut();
    }
    void SetItemIndex(int index) override {
        // No selection must be possible: exclusivity off while clearing.
        RadioGroupWidget* radio = Radio();
        radio->Group()->setExclusive(false);
        for (size_t i = 0; i < radio->buttons.size(); ++i) {
            const QSignalBlocker quiet(radio->buttons[i]);
            radio->buttons[i]->setChecked(static_cast<int>(i) == index);
        }
        radio->Group()->setExclusive(true);
    }
    void SetColumns(int) override { LayOut(); }
    // Tab stops at that button alone; the others take focus from the mouse
    // and the arrows. Focus on the one before follows it.
    void SetFocusItem(int index) override {
        QRadioButton* before = Button(focusItem_);
        focusItem_ = index;
        for (size_t i = 0; i < Radio()->buttons.size(); ++i)
            Radio()->buttons[i]->setFocusPolicy(static_cast<int>(i) == index ? Qt::StrongFocus : Qt::ClickFocus);
        if (QRadioButton* now = Button(index); now && before && before->hasFocus() && now != before)
            now->setFocus(Qt::OtherFocusReason);
    }
    const std::vector<QRadioButton*>& Buttons() const { return Radio()->buttons; }
    // Focus goes to the button Tab would stop at.
    void SetFocus() override {
        if (QRadioButton* b = Button(focusItem_)) b->setFocus(Qt::OtherFocusReason);
    }

private:
    RadioGroupWidget* Radio() const { return static_cast<RadioGroupWidget*>(widget_.data()); }
    void LayOut() {
        RadioGroupWidget* radio = Radio();
        for (size_t i = 0; i < radio->buttons.size(); ++i) {
            const TRect r = group_.ButtonBounds(static_cast<int>(i), radio->width(), radio->height());
            radio->buttons[i]->setGeometry(r.Left, r.Top, r.Width, r.Height);
        }
    }
    QRadioButton* Button(int index) const {
        const auto& buttons = Radio()->buttons;
        return index >= 0 && index < static_cast<int>(buttons.size()) ? buttons[static_cast<size_t>(index)] : nullptr;
    }
    TRadioGroup& group_;
    int focusItem_ = -1;
};

class QtGroupBoxPeer final : public QtPeer<TGroupBoxPeer> {
public:
    QtGroupBoxPeer(QtBackend& backend, TGroupBox& group, QWidget* parent) : QtPeer(backend, group, new QGroupBox(parent)) {}
    void SetCaption(const std::string& caption) override { static_cast<QGroupBox*>(widget_.data())->setTitle(FromAnsi(caption)); }
};

// A page whose tab is hidden is out of the tab widget altogether: Qt would
// keep its tab in the bar, hidden but reported to screen readers as one of
// the pages shown.
class QtTabSheetPeer final : public QtPeer<TTabSheetPeer> {
public:
    QtTabSheetPeer(QtBackend& backend, TTabSheet& sheet, QTabWidget* tabs)
        : QtPeer(backend, sheet, new QWidget(tabs)), tabs_(tabs), sheet_(sheet) {
        widget_->setAutoFillBackground(false);
        widget_->hide();
    }
    // The tab widget places and shows its pages.
    void SetBounds(int, int, int, int) override {}
    void SetVisible(bool) override {}
    void SetCaption(const std::string& caption) override {
        caption_ = FromAnsi(caption);
        if (const int at = tabs_ ? tabs_->indexOf(widget_) : -1; at >= 0) tabs_->setTabText(at, caption_);
    }
    void SetTabVisible(bool visible) override {
        if (!tabs_) return;
        const QSignalBlocker block(tabs_);
        const int at = tabs_->indexOf(widget_);
        if (visible && at < 0) tabs_->insertTab(Place(), widget_, caption_);
        if (!visible && at >= 0) tabs_->removeTab(at);
        // Taking out the current tab makes Qt show another page; the page
        // control's page stays the one shown, as the layer has it.
        const TPageControl* pages = sheet_.PageControl();
        if (QWidget* active = pages && pages->ActivePage() ? QtBackend::WidgetOf(*pages->ActivePage()) : nullptr)
            if (tabs_->indexOf(active) >= 0) tabs_->setCurrentWidget(active);
    }

private:
    // Where the tab goes: after the tabs of the pages before it that are in.
    int Place() const {
        int place = 0;
        if (const TPageControl* pages = sheet_.PageControl())
            for (const TTabSheet* page : pages->Pages()) {
                if (page == &sheet_) break;
                if (QWidget* w = QtBackend::WidgetOf(*page); w && tabs_->indexOf(w) >= 0) ++place;
            }
        return place;
    }
    QPointer<QTabWidget> tabs_;
    TTabSheet& sheet_;
    QString caption_;
};

class QtPageControlPeer final : public QtPeer<TPageControlPeer> {
public:
    QtPageControlPeer(QtBackend& backend, TPageControl& pages, QWidget* parent) : QtPeer(backend, pages, new QTabWidget(parent)) {
        QTabWidget* tabs = Tabs();
        // The tabs always fit the window. Laid out before the window has its
        // size, the bar put up its scroll arrows, and took them down again
        // at the first LOAD, with a round trip to the display server to see
        // whether the mouse had been over them.
        tabs->tabBar()->setUsesScrollButtons(false);
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [&pages, tabs](int index) {
            auto* sheet = dynamic_cast<TTabSheet*>(QtBackend::ControlOf(tabs->widget(index)));
            Report([&] { pages.UserSelectPage(sheet); });
        });
    }
    void SetFocus() override { Tabs()->tabBar()->setFocus(Qt::OtherFocusReason); }
    void SetActivePage(TTabSheet* page) override {
        QWidget* shown = page ? QtBackend::WidgetOf(*page) : nullptr;
        if (!shown || Tabs()->indexOf(shown) < 0) return;
        const QSignalBlocker block(Tabs());
        Tabs()->setCurrentWidget(shown);
    }

private:
    QTabWidget* Tabs() const { return static_cast<QTabWidget*>(widget_.data()); }
};

class QtFormPeer final : public QtPeer<TFormPeer> {
public:
    QtFormPeer(QtBackend& backend, TForm& form, QWidget* window) : QtPeer(backend, form, window) {
        window->installEventFilter(new CloseFilter(form, window));
    }
    ~QtFormPeer() override { delete widget_.data(); }
    // The window is shown by Show, and sized by its client size.
    void SetBounds(int, int, int, int) override {}
    void SetVisible(bool) override {}
    void SetCaption(const std::string& caption) override { widget_->setWindowTitle(FromAnsi(caption)); }
    void SetClientSize(int width, int height) override {
        widget_->setFixedSize(backend_.Scaled(width), backend_.Scaled(height));
    }
    void SetColor(TColor color) override {
        widget_->setAutoFillBackground(true);
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::Window, ColorOf(color));
        widget_->setPalette(palette);
    }
    // The one style there is: a fixed dialog frame with a close box, which
    // the window is made with.
    void SetBorderStyle(TBorderStyle) override {}
    void SetPosition(TPosition position) override { position_ = position; }
    TPosition Position() const { return position_; }

private:
    TPosition position_ = TPosition::poScreenCenter;
};

// From the window's first paint on, the form's controls still without a
// widget get theirs a slice at a time whenever the event loop has nothing
// else to do; what is left when a tab is shown is the layer's to finish.
class IdleRealiser final : public QObject {
public:
    IdleRealiser(TForm& form, QWidget* window) : QObject(window), form_(form) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Posted from inside the first frame's painting, the first slice
        // runs once that frame is out.
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            Next();
        }
        return false;
    }

private:
    void Next() {
        QTimer::singleShot(0, this, [this] {
            if (form_.RealiseIdle()) Next();
            else deleteLater();
        });
    }
    TForm& form_;
};

QWidget* ParentWidget(const TControl& c) {
    QWidget* parent = c.Parent() ? QtBackend::WidgetOf(*c.Parent()) : nullptr;
    if (!parent) throw std::logic_error("no native widget for the parent of " + c.Name);
    return parent;
}

}  // namespace

// ---- The backend --------------------------------------------------------------------

QtBackend::QtBackend(int& argc, char** argv)
    // The first font Qt looks up waits for fontconfig to read its whole
    // configuration, about a quarter of the work before the first frame.
    // Read on another core while Qt connects to the display and the form is
    // built, it is ready by the time the window wants a font. Qt's own call
    // then finds it loaded; were it ever first, fontconfig keeps one of the
    // two and frees the other.
    : fontconfig_([] { FcInit(); }) {
    // Qt takes its own options (-platform, -style ...); the program has read
    // its own before.
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QAccessible::installFactory(AccessibleFor);
    app_->installEventFilter(new ShortCutFilter(app_.get()));
    QObject::connect(app_.get(), &QApplication::focusChanged, app_.get(),
                     [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

QtBackend::~QtBackend() = default;

QWidget* QtBackend::WidgetOf(const TControl& control) {
    auto* peer = dynamic_cast<QtPeerBase*>(control.Peer());
    return peer ? peer->Widget() : nullptr;
}

TControl* QtBackend::ControlOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (void* c = w->property(kControl).value<void*>()) return static_cast<TControl*>(c);
    return nullptr;
}

void QtBackend::FocusChanged(QWidget* now) {
    // Focus leaving the window (a message box, another program) leaves the
    // window's own focus where it was: nothing moved inside.
    TControl* control = ControlOf(now);
    while (control && !control->CanFocus()) control = control->Parent();
    if (!control) return;
    if (TForm* form = control->Form()) form->UserFocus(control);
}

std::unique_ptr<TFormPeer> QtBackend::MakePeer(TForm& form) {
    if (fontconfig_.joinable()) fontconfig_.join();
    auto* window = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    scale_ = FamilyFor(form.Font().Name) == QString::fromStdString(form.Font().Name) ? 1.0 : 1.1;
    return std::make_unique<QtFormPeer>(*this, form, window);
}

std::unique_ptr<TLabelPeer> QtBackend::MakePeer(TLabel& label) {
    return std::make_unique<QtLabelPeer>(*this, label, ParentWidget(label));
}

std::unique_ptr<TEditPeer> QtBackend::MakePeer(TEdit& edit) {
    return std::make_unique<QtEditPeer>(*this, edit, ParentWidget(edit));
}

std::unique_ptr<TButtonPeer> QtBackend::MakePeer(TButton& button) {
    return std::make_unique<QtButtonPeer>(*this, button, ParentWidget(button));
}

std::unique_ptr<TCheckBoxPeer> QtBackend::MakePeer(TCheckBox& box) {
    return std::make_unique<QtCheckBoxPeer>(*this, box, ParentWidget(box));
}

std::unique_ptr<TComboBoxPeer> QtBackend::MakePeer(TComboBox& list) {
    return std::make_unique<QtComboBoxPeer>(*this, list, ParentWidget(list));
}

std::unique_ptr<TRadioGroupPeer> QtBackend::MakePeer(TRadioGroup& group) {
    return std::make_unique<QtRadioGroupPeer>(*this, group, ParentWidget(group));
}

std::unique_ptr<TGroupBoxPeer> QtBackend::MakePeer(TGroupBox& group) {
    return std::make_unique<QtGroupBoxPeer>(*this, group, ParentWidget(group));
}

std::unique_ptr<TTabSheetPeer> QtBackend::MakePeer(TTabSheet& sheet) {
    auto* tabs = qobject_cast<QTabWidget*>(ParentWidget(sheet));
    if (!tabs) throw std::logic_error("the tab sheet " + sheet.Name + " is not on a page control");
    return std::make_unique<QtTabSheetPeer>(*this, sheet, tabs);
}

std::unique_ptr<TPageControlPeer> QtBackend::MakePeer(TPageControl& pages) {
    return std::make_unique<QtPageControlPeer>(*this, pages, ParentWidget(pages));
}

void QtBackend::ChainTabOrderLater(const TControl& control) {
    TForm* form = control.Form();
    QWidget* window = form ? WidgetOf(*form) : nullptr;
    if (!window || window->property("tabChainPending").toBool()) return;
    window->setProperty("tabChainPending", true);
    // The window as the timer's context: gone with it.
    QTimer::singleShot(0, window, [this, window] {
        if (!window->property("tabChainPending").toBool()) return;
        if (auto* form = dynamic_cast<TForm*>(ControlOf(window))) ChainTabOrder(*form);
    });
}

void QtBackend::ChainTabOrder(TForm& form) {
    QWidget* window = WidgetOf(form);
    if (!window) return;
    window->setProperty("tabChainPending", false);
    // Tab walks the controls in the form's tab order.
    QWidget* previous = nullptr;
    for (TControl* c : form.TabSequence(true)) {
        QWidget* w = WidgetOf(*c);
        // A group's buttons in item order; Tab stops at the one whose
        // focus policy says so.
        if (auto* radio = dynamic_cast<QtRadioGroupPeer*>(c->Peer())) {
            for (QRadioButton* b : radio->Buttons()) {
                if (previous) QWidget::setTabOrder(previous, b);
                previous = b;
            }
            continue;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) w = tabs->tabBar();
        if (previous && w) QWidget::setTabOrder(previous, w);
        if (w) previous = w;
    }
}

void QtBackend::Show(TForm& form) {
    QWidget* window = WidgetOf(form);
    if (!window) return;
    auto* peer = dynamic_cast<QtFormPeer*>(form.Peer());
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && peer && peer->Position() == TPosition::poScreenCenter) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    // Once Qt has put the window up, not before: what the form has to say
    // at that moment goes over it.
    QTimer::singleShot(0, window, [&form] { form.UserShown(); });
    if (!window->findChild<QObject*>(QStringLiteral("zarnokIdleRealiser"), Qt::FindDirectChildrenOnly))
        (new IdleRealiser(form, window))->setObjectName(QStringLiteral("zarnokIdleRealiser"));
}

namespace {

// SIGTERM and SIGHUP (a logout without a session manager, a closed
// terminal, kill): the handler only writes a byte to this pair of sockets,
// and the event loop reads it and closes the window as its close box would.
int closeSignalSockets[2] = {-1, -1};

void CloseSignalHandler(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(closeSignalSockets[0], &byte, 1);
    errno = saved;
}

void CloseOnSignals(QWidget* window) {
    if (closeSignalSockets[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, closeSignalSockets) != 0)
        return;
    auto* notifier = new QSocketNotifier(closeSignalSockets[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char bytes[16];
        while (::read(closeSignalSockets[1], bytes, sizeof bytes) > 0) {
        }
        window->close();
    });
    struct sigaction action {};
    action.sa_handler = CloseSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void QtBackend::Run(TForm& mainForm) {
    Show(mainForm);
    // The end of the desktop session closes the window as its close box
    // would, where a session manager says so; SIGTERM and SIGHUP as well.
    QObject::connect(app_.get(), &QGuiApplication::commitDataRequest, app_.get(),
                     [&mainForm](QSessionManager&) { Report([&] { mainForm.UserClose(); }); });
    if (QWidget* window = WidgetOf(mainForm)) CloseOnSignals(window);
    QApplication::exec();
}

void QtBackend::SetCursor(TCursor cursor) {
    // On X the window's cursor is changed and flushed at once: it shows
    // while the handler still runs, with no event loop turning.
    const bool wait = cursor == TCursor::crHourGlass;
    if (wait == overriding_) return;
    overriding_ = wait;
    if (wait) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::restoreOverrideCursor();
}

int QtBackend::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0u) {
        case BoxIconError: icon = QMessageBox::Critical; break;
        case BoxIconQuestion: icon = QMessageBox::Question; break;
        case BoxIconWarning: icon = QMessageBox::Warning; break;
        case BoxIconInformation: icon = QMessageBox::Information; break;
        default: break;
    }
    const unsigned buttons = flags & 0x0Fu;
    QMessageBox::StandardButton first = QMessageBox::Ok, second = QMessageBox::NoButton;
    if (buttons == BoxOkCancel) second = QMessageBox::Cancel;
    if (buttons == BoxYesNo) first = QMessageBox::Yes, second = QMessageBox::No;
    QMessageBox box(icon, FromAnsi(caption), FromAnsi(text), second ? (first | second) : first, QApplication::activeWindow());
    box.setDefaultButton(second && (flags & BoxDefaultButton2) ? second : first);
    box.setEscapeButton(second ? second : first);
    switch (box.exec()) {
        case QMessageBox::Ok: return AnswerOk;
        case QMessageBox::Yes: return AnswerYes;
        case QMessageBox::No: return AnswerNo;
        default: return AnswerCancel;
    }
}
