// The end of a frame on a Qt top-level window, as the benchmarks count it:
// the moment the handling of an expose or update request on that window
// returns, having painted the window or one of its widgets. Ending when the event loop first turns
// would stop before anything is drawn; ending at the paint event would stop
// before the painted frame is flushed to the window system.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

class FrameWatch final : public QObject {
public:
    // Watches every object: the top-level's native window exists only once
    // it is shown, and the editor's top-level only once the layer made it.
    FrameWatch() { qApp->installEventFilter(this); }
    ~FrameWatch() override { qApp->removeEventFilter(this); }

    // The next frame of `top` to count; Done() turns true once it is there.
    void Arm(QWidget* top) {
        top_ = top;
        done_ = false;
    }
    bool Done() const { return done_; }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (!top_ || done_) return false;
        const QEvent::Type type = event->type();
        // Any widget of the window painted counts: a later frame may repaint
        // only a child, which the window's own handling then flushes.
        if (type == QEvent::Paint) {
            if (object->isWidgetType() && static_cast<QWidget*>(object)->window() == top_) painted_ = true;
            return false;
        }
        const bool onWindow = object == top_->windowHandle() && (type == QEvent::Expose || type == QEvent::UpdateRequest);
        const bool onWidget = object == top_ && type == QEvent::UpdateRequest;
        if (inside_ || !(onWindow || onWidget)) return false;
        // Handled here rather than after the filter, so that its return can
        // be seen; the filter then swallows it so it is not handled twice.
        inside_ = true;
        painted_ = false;
        object->event(event);
        inside_ = false;
        if (painted_) done_ = true;
        return true;
    }

private:
    QWidget* top_ = nullptr;
    bool done_ = false;
    bool painted_ = false;
    bool inside_ = false;
};

// Processes events until `watch` has seen its frame.
inline void WaitForFrame(const FrameWatch& watch) {
    while (!watch.Done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A field of /proc/self/status in KiB: VmHWM is the peak resident set so
// far; RssAnon and RssFile split the present one into heap and mapped files.
inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}
inline long PeakKiB() { return StatusKiB("VmHWM:"); }
