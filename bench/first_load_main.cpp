// qt-first-load FILE LOADS [--at-once]: the Qt window, shown and painted,
// then LOAD pressed LOADS times on FILE, each timed from the click to the end
// of the first frame after it (see qt_first_frame.h). The boxes are answered
// OK by script, without a window; the file is read once first, so that it is
// cached. Prints "load_ms I MS" for each, "handler_ms I MS", the part of it
// up to the end of LOAD's handler (the rest is the frame), and "faults I N",
// the page faults the process took over it.
// The first press comes when the window has gone idle after its first frame
// (it makes the character pages' widgets then, a slice at a time), as a
// user's click comes a good while after the window appears; "ready_ms" is
// how long after the first frame that was. With --at-once it comes right at
// the first frame, and that LOAD makes whatever is left.
#include "app/Main.h"
#include "bench/qt_first_frame.h"
#include "ui/qt/qt_backend.h"

#include <QPushButton>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string g_file;
int g_loads = 0;
bool g_atOnce = false;

struct Timed {
    double load = 0;     // the click to the end of the frame after it
    double handler = 0;  // the click to the end of its handler
    long faults = 0;     // page faults from the click to that frame
};

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Out of line and never folded into one, so that a profiler can collect the
// first load on its own
// (callgrind --toggle-collect=*FirstLoad*) or the later ones (*LaterLoad*).
[[gnu::noinline]] Timed TimedLoad(QtBackend& backend, TMainForm& form, FrameWatch& watch) {
    auto* button = static_cast<QPushButton*>(backend.WidgetOf(*form.MainButton1));
    watch.Arm(backend.WidgetOf(form));
    const long faults = PageFaults();
    const long long start = MonotonicNs();
    button->click();
    const long long handled = MonotonicNs();
    WaitForFrame(watch);
    const long long end = MonotonicNs();
    return {static_cast<double>(end - start) / 1e6, static_cast<double>(handled - start) / 1e6, PageFaults() - faults};
}
[[gnu::noipa]] Timed FirstLoad(QtBackend& b, TMainForm& f, FrameWatch& w) { return TimedLoad(b, f, w); }
[[gnu::noipa]] Timed LaterLoad(QtBackend& b, TMainForm& f, FrameWatch& w) { return TimedLoad(b, f, w); }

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
        if (!g_atOnce) {
            const long long frame = MonotonicNs();
            const auto unmade = [&] {
                return std::any_of(form.Components().begin(), form.Components().end(),
                                   [](const auto& c) { return c->Peer() == nullptr; });
            };
            while (unmade()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            std::printf("ready_ms %.3f\n", static_cast<double>(MonotonicNs() - frame) / 1e6);
        }
        for (int i = 1; i <= g_loads; ++i) {
            const Timed t = i == 1 ? FirstLoad(*this, main, watch) : LaterLoad(*this, main, watch);
            std::printf("load_ms %d %.3f\nhandler_ms %d %.3f\nfaults %d %ld\n", i, t.load, i, t.handler, i, t.faults);
        }
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--at-once") != 0)) {
        std::fprintf(stderr, "usage: qt-first-load FILE LOADS [--at-once]\n");
        return 2;
    }
    g_file = argv[1];
    g_loads = std::atoi(argv[2]);
    g_atOnce = argc == 4;
    int qtArgc = 1;
    ScriptedBackend backend(qtArgc, argv);
    return RunEditor(backend);
}
