#include "ui/qt/qt_backend.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QValidator>

#include <array>
#include <map>

// ---- Windows-1252 <-> Unicode -------------------------------------------------

namespace {

// 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QString FromAnsi(const std::string& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b < 0xA0) out.append(QChar(kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b)));
        else out.append(QChar(char16_t(b)));
    }
    return out;
}

std::string ToAnsi(const QString& text, bool* lossless) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    bool ok = true;
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        int b = -1;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) b = u;
        for (int i = 0; b < 0 && i < 32; ++i)
            if (kHigh[static_cast<size_t>(i)] == u) b = 0x80 + i;
        if (b < 0) {
            ok = false;
            b = '?';
        }
        out.push_back(static_cast<char>(b));
    }
    if (lossless) *lossless = ok;
    return out;
}

// ---- Peers ------------------------------------------------------------------------

namespace {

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
const QString& FamilyFor(const std::string& name) {
    static std::map<std::string, QString> chosen;
    auto it = chosen.find(name);
    if (it != chosen.end()) return it->second;
    QString family;
    for (const QString& candidate : {QString::fromStdString(name), QStringLiteral("Liberation Sans"),
                                     QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")})
        if (QFontDatabase::hasFamily(candidate)) {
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

// The typing limit, asked of the layer: the native edit must not cut text
// that the editor puts there, so QLineEdit's own limit is not used.
class LimitValidator final : public QValidator {
public:
    LimitValidator(TEdit& edit, QObject* parent) : QValidator(parent), edit_(edit) {}
    State validate(QString& input, int&) const override {
        bool lossless = true;
        const std::string text = ToAnsi(input, &lossless);
        if (!lossless) return Invalid;
        const auto limit = static_cast<size_t>(edit_.MaxLength());
        if (limit > 0 && text.size() > limit && text.size() >= edit_.Text().size()) return Invalid;
        return Acceptable;
    }

private:
    TEdit& edit_;
};

// A radio group: flat, no caption, buttons in columns filled top to bottom.
class RadioGroupWidget final : public QWidget {
public:
    explicit RadioGroupWidget(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {}
    QButtonGroup* Group() const { return group_; }
    std::vector<QRadioButton*> buttons;

private:
    QButtonGroup* group_;
};

}  // namespace

class QtPeer final : public TPeer {
public:
    QtPeer(QtBackend& backend, TControl& control, QWidget* widget, bool ownsWidget)
        : backend_(backend), control_(control), widget_(widget), owns_(ownsWidget) {}
    ~QtPeer() override {
        if (widget_) backend_.Forget(widget_);
        backend_.widgets_.remove(&control_);
        if (owns_) delete widget_.data();
    }

    void Changed(TProperty what) override;
    bool syncing = false;

private:
    void ApplyFont();
    void LayOutRadioButtons();
    void SyncTabs();

    QtBackend& backend_;
    TControl& control_;
    QPointer<QWidget> widget_;
    bool owns_;
};

void QtPeer::ApplyFont() {
    // A control without a font of its own takes its parent's, and so does its
    // widget in Qt: only own fonts are set, which keeps the window light.
    if (control_.ParentFont() && control_.Parent()) return;
    const TFont& f = control_.Font();
    widget_->setFont(FontOf(f));
    if (f.Color == TColor::clWindowText) return;
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::WindowText, ColorOf(f.Color));
    palette.setColor(QPalette::ButtonText, ColorOf(f.Color));
    palette.setColor(QPalette::Text, ColorOf(f.Color));
    widget_->setPalette(palette);
}

void QtPeer::LayOutRadioButtons() {
    auto* radio = static_cast<RadioGroupWidget*>(widget_.data());
    auto& group = static_cast<TRadioGroup&>(control_);
    const int n = static_cast<int>(radio->buttons.size());
    const int columns = std::max(1, group.Columns());
    const int rows = std::max(1, (n + columns - 1) / columns);
    const int cellW = (backend_.Scaled(group.Width()) - 8) / columns;
    const int cellH = (backend_.Scaled(group.Height()) - 4) / rows;
    for (int i = 0; i < n; ++i) {
        const int col = i / rows, row = i % rows;
        radio->buttons[static_cast<size_t>(i)]->setGeometry(6 + col * cellW, 2 + row * cellH, cellW - 2, cellH);
    }
}

void QtPeer::SyncTabs() {
    auto* tabs = static_cast<QTabWidget*>(widget_.data());
    auto& pages = static_cast<TPageControl&>(control_);
    syncing = true;
    const auto sheets = pages.Pages();
    for (int i = 0; i < static_cast<int>(sheets.size()); ++i) {
        const TTabSheet& sheet = *sheets[static_cast<size_t>(i)];
        if (sheet.TabVisible()) backend_.Realize(sheet);
        tabs->setTabText(i, FromAnsi(sheet.Caption()));
        tabs->setTabVisible(i, sheet.TabVisible());
    }
    if (pages.ActivePage()) tabs->setCurrentWidget(backend_.WidgetOf(*pages.ActivePage()));
    syncing = false;
}

void QtPeer::Changed(TProperty what) {
    if (!widget_) return;
    const QSignalBlocker block(widget_);
    const bool all = what == TProperty::All;
    const bool isForm = dynamic_cast<TForm*>(&control_) != nullptr;
    const bool isSheet = dynamic_cast<TTabSheet*>(&control_) != nullptr;

    if ((all || what == TProperty::Bounds) && !isForm && !isSheet) {
        const int left = backend_.Scaled(control_.Left()), top = backend_.Scaled(control_.Top());
        if (dynamic_cast<TLabel*>(&control_)) {
            widget_->move(left, top);
        } else {
            widget_->setGeometry(left, top, backend_.Scaled(control_.Width()), backend_.Scaled(control_.Height()));
        }
        if (dynamic_cast<TRadioGroup*>(&control_)) LayOutRadioButtons();
    }
    if (all || what == TProperty::Enabled) widget_->setEnabled(control_.Enabled());
    if ((all || what == TProperty::Visible) && !isForm && !isSheet) widget_->setVisible(control_.Visible());
    if (all || what == TProperty::Font) ApplyFont();

    if (all || what == TProperty::Text) {
        if (auto* f = dynamic_cast<TForm*>(&control_)) widget_->setWindowTitle(FromAnsi(f->Caption()));
        if (auto* l = dynamic_cast<TLabel*>(&control_)) static_cast<QLabel*>(widget_.data())->setText(FromAnsi(l->Caption()));
        if (auto* e = dynamic_cast<TEdit*>(&control_)) {
            auto* line = static_cast<QLineEdit*>(widget_.data());
            const QString text = FromAnsi(e->Text());
            if (line->text() != text) line->setText(text);
        }
        if (auto* b = dynamic_cast<TButton*>(&control_)) static_cast<QPushButton*>(widget_.data())->setText(FromAnsi(b->Caption()));
        if (auto* g = dynamic_cast<TGroupBox*>(&control_)) static_cast<QGroupBox*>(widget_.data())->setTitle(FromAnsi(g->Caption()));
        if (auto* t = dynamic_cast<TTabSheet*>(&control_); t && t->PageControl() && t->PageControl()->Peer())
            t->PageControl()->Peer()->Changed(TProperty::TabVisible);
    }
    if (all || what == TProperty::Items || what == TProperty::ItemIndex) {
        if (auto* list = dynamic_cast<TComboBox*>(&control_)) {
            auto* combo = static_cast<QComboBox*>(widget_.data());
            if (all || what == TProperty::Items) {
                combo->clear();
                for (const auto& item : list->Items()) combo->addItem(FromAnsi(item));
                combo->setMaxVisibleItems(list->DropDownCount);
            }
            combo->setCurrentIndex(list->ItemIndex());
        }
        if (auto* group = dynamic_cast<TRadioGroup*>(&control_)) {
            auto* radio = static_cast<RadioGroupWidget*>(widget_.data());
            if (all || what == TProperty::Items) {
                for (QRadioButton* b : radio->buttons) {
                    backend_.Forget(b);
                    delete b;
                }
                radio->buttons.clear();
                int id = 0;
                for (const auto& item : group->Items()) {
                    auto* b = new QRadioButton(FromAnsi(item), radio);
                    radio->Group()->addButton(b, id++);
                    radio->buttons.push_back(b);
                    backend_.Register(b, &control_);
                }
                LayOutRadioButtons();
            }
            // No selection must be possible: exclusivity off while clearing.
            radio->Group()->setExclusive(false);
            for (size_t i = 0; i < radio->buttons.size(); ++i) {
                const QSignalBlocker quiet(radio->buttons[i]);
                radio->buttons[i]->setChecked(static_cast<int>(i) == group->ItemIndex());
            }
            radio->Group()->setExclusive(true);
        }
    }
    if (all || what == TProperty::Checked)
        if (auto* box = dynamic_cast<TCheckBox*>(&control_)) static_cast<QCheckBox*>(widget_.data())->setChecked(box->Checked());
    if (all || what == TProperty::TabVisible || what == TProperty::ActivePage)
        if (dynamic_cast<TPageControl*>(&control_)) SyncTabs();
    // A label sizes itself to its text in its font: one measure of the text,
    // which is what QLabel's own size hint comes to for a plain one-line
    // label without margin or indent; adjustSize would shape it three times.
    if ((all || what == TProperty::Text || what == TProperty::Font) && dynamic_cast<TLabel*>(&control_)) {
        auto* label = static_cast<QLabel*>(widget_.data());
        label->resize(label->fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs,
                                                        label->text()).size());
    }
}

// ---- The backend --------------------------------------------------------------------

QtBackend::QtBackend(int& argc, char** argv) {
    // Qt takes its own options (-platform, -style ...); the program has read
    // its own before.
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QObject::connect(app_.get(), &QApplication::focusChanged, app_.get(),
                     [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

QtBackend::~QtBackend() = default;

QWidget* QtBackend::WidgetOf(const TControl& control) const { return widgets_.value(&control, nullptr); }

TControl* QtBackend::ControlOf(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (TControl* c = controls_.value(w, nullptr)) return c;
    return nullptr;
}

void QtBackend::FocusChanged(QWidget* now) {
    TControl* control = ControlOf(now);
    if (!control) return;  // a message box, or nothing
    while (control && !control->CanFocus()) control = control->Parent();
    if (!control) return;
    if (TForm* form = control->Form()) form->UserFocus(control);
}

QWidget* QtBackend::MakeWidget(TControl* c, QWidget* window) {
    QWidget* parent = c->Parent() ? WidgetOf(*c->Parent()) : window;
    QWidget* w = nullptr;
    if (auto* pages = dynamic_cast<TPageControl*>(c)) {
        auto* tabs = new QTabWidget(parent);
        w = tabs;
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this, pages, tabs](int index) {
            auto* peer = static_cast<QtPeer*>(pages->Peer());
            if (!peer || peer->syncing) return;
            TTabSheet* sheet = dynamic_cast<TTabSheet*>(ControlOf(tabs->widget(index)));
            try {
                pages->UserSelectPage(sheet);
            } catch (const EUserActionRefused&) {
                peer->Changed(TProperty::ActivePage);
            }
        });
    } else if (auto* sheet = dynamic_cast<TTabSheet*>(c)) {
        w = new QWidget();
        w->setAutoFillBackground(false);
        static_cast<QTabWidget*>(parent)->addTab(w, FromAnsi(sheet->Caption()));
    } else if (dynamic_cast<TGroupBox*>(c)) {
        w = new QGroupBox(parent);
    } else if (dynamic_cast<TLabel*>(c)) {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        w = label;
    } else if (auto* edit = dynamic_cast<TEdit*>(c)) {
        auto* line = new QLineEdit(parent);
        line->setValidator(new LimitValidator(*edit, line));
        QObject::connect(line, &QLineEdit::textEdited, line, [edit, line](const QString& text) {
            if (!edit->UserTextChanged(ToAnsi(text))) {
                const QSignalBlocker block(line);
                line->setText(FromAnsi(edit->Text()));
            }
        });
        w = line;
    } else if (auto* button = dynamic_cast<TButton*>(c)) {
        auto* push = new QPushButton(parent);
        push->setAutoDefault(false);
        QObject::connect(push, &QPushButton::clicked, push, [button] { button->UserClick(); });
        w = push;
    } else if (auto* list = dynamic_cast<TComboBox*>(c)) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        QObject::connect(combo, &QComboBox::activated, combo, [list](int index) {
            try {
                list->UserSelect(index);
            } catch (const EUserActionRefused&) {
            }
        });
        w = combo;
    } else if (auto* group = dynamic_cast<TRadioGroup*>(c)) {
        auto* radio = new RadioGroupWidget(parent);
        QObject::connect(radio->Group(), &QButtonGroup::idClicked, radio, [group](int id) {
            try {
                group->UserSelect(id);
            } catch (const EUserActionRefused&) {
            }
        });
        w = radio;
    } else if (auto* check = dynamic_cast<TCheckBox*>(c)) {
        auto* box = new QCheckBox(parent);
        QObject::connect(box, &QCheckBox::clicked, box, [check](bool on) {
            try {
                check->UserSetChecked(on);
            } catch (const EUserActionRefused&) {
            }
        });
        w = box;
    }
    if (!w) return nullptr;
    // An own font set now, before the widget has children or text, is what
    // they are made with: set later, it would lay every one of them out again.
    if (!c->ParentFont() || !c->Parent()) w->setFont(FontOf(c->Font()));
    w->setObjectName(QString::fromStdString(c->Name));
    widgets_.insert(c, w);
    Register(w, c);
    return w;
}

void QtBackend::AttachForm(TForm& form) {
    auto* window = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setObjectName(QString::fromStdString(form.Name));
    scale_ = FamilyFor(form.Font().Name) == QString::fromStdString(form.Font().Name) ? 1.0 : 1.1;
    window->setFixedSize(Scaled(form.ClientWidth), Scaled(form.ClientHeight));
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, ColorOf(form.Color));
    window->setPalette(palette);
    widgets_.insert(&form, window);
    Register(window, &form);
    form.AttachPeer(std::make_unique<QtPeer>(*this, form, window, true));

    std::vector<TControl*> made;
    for (const auto& owned : form.Components()) {
        TControl* c = owned.get();
        if (TTabSheet* sheet = c->Sheet(); sheet && !sheet->TabVisible()) {
            deferred_.push_back(c);
            continue;
        }
        if (MakeWidget(c, window)) made.push_back(c);
    }
    for (TControl* c : made) c->AttachPeer(std::make_unique<QtPeer>(*this, *c, WidgetOf(*c), false));
    ChainTabOrder(form);
}

void QtBackend::Realize(const TTabSheet& sheet) {
    std::vector<TControl*> made;
    std::erase_if(deferred_, [&](TControl* c) {
        if (c->Sheet() != &sheet) return false;
        if (MakeWidget(c, nullptr)) made.push_back(c);
        return true;
    });
    if (made.empty()) return;
    for (TControl* c : made) c->AttachPeer(std::make_unique<QtPeer>(*this, *c, WidgetOf(*c), false));
    if (TForm* form = made.front()->Form()) ChainTabOrder(*form);
}

void QtBackend::ChainTabOrder(TForm& form) {
    // Tab walks the controls in the form's tab order.
    QWidget* previous = nullptr;
    for (TControl* c : form.TabSequence(true)) {
        QWidget* w = WidgetOf(*c);
        if (auto* radio = dynamic_cast<RadioGroupWidget*>(w); radio && !radio->buttons.empty()) w = radio->buttons.front();
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) w = tabs->tabBar();
        if (previous && w) QWidget::setTabOrder(previous, w);
        if (w) previous = w;
    }
}

void QtBackend::Show(TForm& form) {
    QWidget* window = WidgetOf(form);
    if (!window) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
}

void QtBackend::Run(TForm& mainForm) {
    Show(mainForm);
    QApplication::exec();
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
    const bool withCancel = (flags & 0x0Fu) == BoxOkCancel;
    QMessageBox box(icon, FromAnsi(caption), FromAnsi(text),
                    withCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setDefaultButton(withCancel && (flags & BoxDefaultButton2) ? QMessageBox::Cancel : QMessageBox::Ok);
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    const int answer = box.exec();
    return answer == QMessageBox::Ok ? AnswerOk : AnswerCancel;
}
