// qt-first-load FILE LOADS: the Qt window, shown and painted, then LOAD
// pressed LOADS times on FILE, each timed from the click to the end of the
// first frame after it (see qt_first_frame.h). The boxes are answered OK by
// script, without a window; the file is read once first, so that it is
// cached. Prints "load_ms I MS" for each.
#include "app/Main.h"
#include "bench/qt_first_frame.h"
#include "ui/qt/qt_backend.h"

#include <QPushButton>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string g_file;
int g_loads = 0;

// Out of line and never folded into one, so that a profiler can collect the
// first load on its own
// (callgrind --toggle-collect=*FirstLoad*) or the later ones (*LaterLoad*).
[[gnu::noinline]] double TimedLoad(QtBackend& backend, TMainForm& form, FrameWatch& watch) {
    auto* button = static_cast<QPushButton*>(backend.WidgetOf(*form.MainButton1));
    watch.Arm(backend.WidgetOf(form));
    const long long start = MonotonicNs();
    button->click();
    WaitForFrame(watch);
    return static_cast<double>(MonotonicNs() - start) / 1e6;
}
[[gnu::noipa]] double FirstLoad(QtBackend& b, TMainForm& f, FrameWatch& w) { return TimedLoad(b, f, w); }
[[gnu::noipa]] double LaterLoad(QtBackend& b, TMainForm& f, FrameWatch& w) { return TimedLoad(b, f, w); }

class ScriptedBackend final : public QtBackend {
public:
    using QtBackend::QtBackend;
    int MessageBox(const std::string&, const std::string&, unsigned) override { return AnswerOk; }
    void Run(TForm& form) override {
        auto& main = static_cast<TMainForm&>(form);
        main.WorkingFile = g_file;
        {
            std::ifstream in(g_file, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty()) std::exit(1);
        }
        FrameWatch watch;
        watch.Arm(WidgetOf(form));
        Show(form);
        WaitForFrame(watch);
        for (int i = 1; i <= g_loads; ++i) {
            const double ms = i == 1 ? FirstLoad(*this, main, watch) : LaterLoad(*this, main, watch);
            std::printf("load_ms %d %.3f\n", i, ms);
        }
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qt-first-load FILE LOADS\n");
        return 2;
    }
    g_file = argv[1];
    g_loads = std::atoi(argv[2]);
    int qtArgc = 1;
    ScriptedBackend backend(qtArgc, argv);
    return RunEditor(backend);
}
