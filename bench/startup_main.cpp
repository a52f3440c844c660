// The Linux editor's start-up for the benchmark, ending at its first painted
// frame (see qt_first_frame.h); prints the monotonic clock and the peak
// resident set at that moment, and the window's size, then ends at once. bench/startup
// runs it and takes the time from its own fork.
//   editor_startup                 the editor's own start-up steps
//   editor_startup --bare W H      one empty dialog of that size: the floor of
//                                  any Qt program's start-up
//   editor_startup --reference     the same form description built directly on
//                                  Qt widgets, without the widget layer
#include "app/Main.h"
#include "app/form_description.h"
#include "bench/qt_first_frame.h"
#include "ui/qt/qt_backend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Both the bare and the reference windows use these flags, so their frames match; the fixed-size
// hint goes with the setFixedSize calls that follow.
constexpr Qt::WindowFlags DialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

void Report(QWidget* window) {
    // bench/startup reads only frame_ns, peak_kib and size and skips the other keys; anon_kib and
    // file_kib split the resident set into its anonymous and file-backed parts, read by their
    // process-status field names.
    std::printf("frame_ns %lld\npeak_kib %ld\nsize %d %d\nanon_kib %ld\nfile_kib %ld\n", MonotonicNs(), PeakKiB(),
                window->width(), window->height(), StatusKiB("RssAnon:"), StatusKiB("RssFile:"));
    // The flush is needed because _Exit does not flush stdio, and stdout here is a pipe, so it is
    // fully buffered; without the flush the parent would read no output and report the run as
    // failed.
    std::fflush(stdout);
    // For attributing the resident set to what is mapped: a copy of the
    // process's mappings at the frame.
    if (const char* smaps = std::getenv("ZARNOK_BENCH_SMAPS")) {
        std::ifstream in("/proc/self/smaps");
        // The output stream is a temporary, so it is closed and the copy finished at the end of
        // this statement, before _Exit.
        std::ofstream(smaps) << in.rdbuf();
    }
    // Nothing after the frame is measured: ending here keeps the tear-down
    // out of a profile of the start-up.
    std::_Exit(0);
}

void Centre(QWidget* window) {
    // This puts the window's centre on the centre of the available area: a 400x300 window on an
    // area centred at (960,520) gets its top-left corner at (760,370). If there is no primary
    // screen, the window is not moved.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
}

// Shows `window` and waits for its first frame.
void ShowAndReport(QWidget* window) {
    FrameWatch watch;
    // Arming comes before show(), since the frame to catch is the one that showing brings about.
    watch.Arm(window);
    Centre(window);
    window->show();
    WaitForFrame(watch);
    // Report ends the process, so this call does not return.
    Report(window);
}

// The width and height come from the size that the editor's first run printed, passed on by
// bench/startup. Numbers that atoi cannot read become 0.
int Bare(int argc, char** argv, int width, int height) {
    QApplication app(argc, argv);
    QWidget window(nullptr, DialogFlags);
    window.setFixedSize(width, height);
    ShowAndReport(&window);
    return 0;
}

// ---- The reference: the form description on plain Qt widgets ----------------

QString FamilyFor(const std::string& name) {
    // Results are cached by name, an empty result included, so each name is looked up in the font
    // database once.
    static std::map<std::string, QString> chosen;
    if (auto it = chosen.find(name); it != chosen.end()) return it->second;
    QString family;
    // The design's own face is tried first, then the fallbacks in this order. If none is
    // installed, the family stays empty and SetFont keeps Qt's default family with a sans-serif
    // hint.
    for (const QString& candidate : {QString::fromStdString(name), QStringLiteral("Liberation Sans"),
                                     QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")})
        if (QFontDatabase::hasFamily(candidate)) {
            family = candidate;
            break;
        }
    return chosen.emplace(name, family).first->second;
}

QColor ColorOf(TColor c) {
    switch (c) {
        // Window text and button face are read from the application palette at call time. The
        // other colours are fixed RGB values, and black is the result for any value not listed.
        case TColor::clWindowText: return QApplication::palette().color(QPalette::WindowText);
        case TColor::clBtnFace: return QApplication::palette().color(QPalette::Button);
        case TColor::clBlack: return QColor(0, 0, 0);
        case TColor::clBlue: return QColor(0, 0, 255);
        case TColor::clRed: return QColor(255, 0, 0);
    }
    return QColor(0, 0, 0);
}

void SetFont(QWidget* w, const TFont& f) {
    QFont font;
    if (const QString family = FamilyFor(f.Name); !family.isEmpty()) font.setFamily(family);
    font.setStyleHint(QFont::SansSerif);
    // The description's height is taken as a size in pixels, not points.
    font.setPixelSize(f.Height);
    font.setBold(f.Bold);
    font.setUnderline(f.Underline);
    w->setFont(font);
    // Window text is the default colour, so the palette is left alone and the widget keeps what it
    // inherits from its parent.
    if (f.Color == TColor::clWindowText) return;
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, ColorOf(f.Color));
    // All three roles are set because labels and group titles draw with WindowText, buttons with
    // ButtonText, and line edits with Text.
    palette.setColor(QPalette::ButtonText, ColorOf(f.Color));
    palette.setColor(QPalette::Text, ColorOf(f.Color));
    w->setPalette(palette);
}

int Reference(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const TFont windowFont = FontFor(TextStyle::Window);
    // The scale is 1.1 when a fallback face replaces the design's face. Rounding is half away from
    // zero: scaled(5) is 6, scaled(100) is 110, and scaled(-3) gives -3.8, truncated to -3.
    const double scale = FamilyFor(windowFont.Name) == QString::fromStdString(windowFont.Name) ? 1.0 : 1.1;
    auto scaled = [scale](int v) { return static_cast<int>(v * scale + (v < 0 ? -0.5 : 0.5)); };

    QWidget window(nullptr, DialogFlags);
    SetFont(&window, windowFont);
    window.setWindowTitle(QString::fromLatin1(MainFormCaption));
    window.setFixedSize(scaled(MainFormClientWidth), scaled(MainFormClientHeight));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, ColorOf(TColor::clBtnFace));
    window.setPalette(palette);

    // As the editor does, the controls of pages no one can reach yet are not
    // made; their tabs are.
    std::map<std::string, QWidget*> made;
    // Every name is recorded, skipped controls included, so the children of a skipped control are
    // skipped too. This relies on parents being listed before their children; otherwise made.at
    // throws.
    std::map<std::string, bool> hidden;  // by name: lies on a page whose tab is hidden
    for (const ControlDesc& d : MainFormDescription()) {
        const bool onHiddenPage = !d.parent.empty() && hidden[d.parent];
        hidden[d.name] = onHiddenPage || (d.kind == ControlKind::TabSheet && !d.tabVisible);
        if (onHiddenPage) continue;
        QWidget* parent = d.parent.empty() ? &window : made.at(d.parent);
        QWidget* w = nullptr;
        const QString text = QString::fromLatin1(d.text.c_str());
        switch (d.kind) {
            case ControlKind::PageControl: w = new QTabWidget(parent); break;
            case ControlKind::TabSheet: {
                // The page has no parent until addTab reparents it into the tab widget. A hidden
                // tab's page is still made and added; only its contents are skipped.
                w = new QWidget();
                auto* tabs = static_cast<QTabWidget*>(parent);
                tabs->setTabVisible(tabs->addTab(w, text), d.tabVisible);
                break;
            }
            case ControlKind::GroupBox: w = new QGroupBox(parent); break;
            case ControlKind::Label: w = new QLabel(parent); break;
            case ControlKind::Edit: w = new QLineEdit(parent); break;
            case ControlKind::Button: w = new QPushButton(parent); break;
            case ControlKind::ComboBox: w = new QComboBox(parent); break;
            case ControlKind::RadioGroup: w = new QWidget(parent); break;
            case ControlKind::CheckBox: w = new QCheckBox(parent); break;
        }
        // With Inherit, the widget keeps the font it gets from its parent.
        if (d.style != TextStyle::Inherit) SetFont(w, FontFor(d.style));
        made[d.name] = w;
        switch (d.kind) {
            case ControlKind::GroupBox: static_cast<QGroupBox*>(w)->setTitle(text); break;
            case ControlKind::Label: {
                auto* label = static_cast<QLabel*>(w);
                label->setTextFormat(Qt::PlainText);
                label->setText(text);
                // A label is sized to its text's bounding box in its own font, laid out within
                // 2000x2000 with tabs expanded; the description's width and height are not used
                // for labels.
                label->resize(label->fontMetrics()
                                  .boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs, text)
                                  .size());
                break;
            }
            case ControlKind::Edit: {
                auto* line = static_cast<QLineEdit*>(w);
                // A length of zero or less sets no limit of its own; 32767 is QLineEdit's default
                // maximum.
                line->setMaxLength(d.maxLength > 0 ? d.maxLength : 32767);
                line->setText(text);
                break;
            }
            case ControlKind::Button: {
                auto* push = static_cast<QPushButton*>(w);
                push->setAutoDefault(false);
                push->setText(text);
                break;
            }
            case ControlKind::ComboBox: {
                auto* combo = static_cast<QComboBox*>(w);
                for (const std::string& item : d.items) combo->addItem(QString::fromLatin1(item.c_str()));
                combo->setMaxVisibleItems(d.items.empty() ? 8 : 20);
                break;
            }
            case ControlKind::RadioGroup: {
                const int n = static_cast<int>(d.items.size());
                const int columns = std::max(1, d.columns);
                // The rows are at least 1, so the division for cellH stays defined when there are
                // no items.
                const int rows = std::max(1, (n + columns - 1) / columns);
                // The buttons are laid out column by column. With 5 items in 2 columns there are 3
                // rows; for a 200x64 group at scale 1, cells are 96x20, and item 3 sits in column
                // 1, row 0, at (102,2) with size 94x20.
                const int cellW = (scaled(d.width) - 8) / columns, cellH = (scaled(d.height) - 4) / rows;
                for (int i = 0; i < n; ++i) {
                    auto* b = new QRadioButton(QString::fromLatin1(d.items[static_cast<size_t>(i)].c_str()), w);
                    b->setGeometry(6 + (i / rows) * cellW, 2 + (i % rows) * cellH, cellW - 2, cellH);
                }
                break;
            }
            default: break;
        }
        // Labels keep their measured size and are only moved; tab pages are placed by their tab
        // widget; every other control takes its scaled rectangle.
        if (d.kind == ControlKind::Label) w->move(scaled(d.left), scaled(d.top));
        else if (d.kind != ControlKind::TabSheet)
            w->setGeometry(scaled(d.left), scaled(d.top), scaled(d.width), scaled(d.height));
        w->setEnabled(d.enabled);
    }
    ShowAndReport(&window);
    return 0;
}

// ---- The editor -------------------------------------------------------------------

class FirstFrameBackend final : public QtBackend {
public:
    using QtBackend::QtBackend;
    // Run does not enter the event loop: it shows the form, waits for its first frame and ends the
    // process from inside Report.
    void Run(TForm& form) override {
        ShowAndReportEditor(form);
    }

private:
    void ShowAndReportEditor(TForm& form) {
        FrameWatch watch;
        // As in ShowAndReport, the watch is armed on the form's widget before Show.
        watch.Arm(WidgetOf(form));
        Show(form);
        WaitForFrame(watch);
        Report(WidgetOf(form));
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Only exactly these argument counts select the bare or reference window; any other arguments
    // run the editor's own start-up.
    if (argc == 4 && std::strcmp(argv[1], "--bare") == 0) return Bare(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "--reference") == 0) return Reference(argc, argv);
    FirstFrameBackend backend(argc, argv);
    return RunEditor(backend);
}
