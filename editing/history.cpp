/*
 * Keeps the steps in a deque where done_ counts those done. Push drops the undone tail before
 * adding, so any new step ends redo. Undo and Redo move done_ by one and return that step for the
 * window to apply.
 */
#include "editing/history.h"

void History::Record(const ValueId& value, const std::string& before, const std::string& after, bool run) {
    // Joins only when the newest step is done and holds one change of this very value.
    if (open_ && run && done_ == steps_.size() && !steps_.empty() && steps_.back().changes.size() == 1 &&
        steps_.back().changes[0].value == value) {
        Change& open = steps_.back().changes[0];
        open.after = after;
        // Typed and taken back within the run: no step at all. The run's
        // next change starts one from here, which is where it began.
        if (open.after == open.before) {
            steps_.pop_back();
            --done_;
            open_ = false;
        }
        return;
    }
    Push({{{value, before, after}}});
    open_ = run;
}

void History::RecordTogether(std::vector<Change> changes) {
    if (changes.empty()) return;
    Push({std::move(changes)});
    open_ = false;
}

void History::Push(Step step) {
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(step));
    // Past Kept steps the oldest is dropped, and done_ is then set to the new size.
    if (steps_.size() > Kept) steps_.pop_front();
    done_ = steps_.size();
}

const Step* History::Undo() {
    open_ = false;
    return done_ == 0 ? nullptr : &steps_[--done_];
}

const Step* History::Redo() {
    open_ = false;
    return done_ == steps_.size() ? nullptr : &steps_[done_++];
}

void History::Clear() {
    steps_.clear();
    done_ = 0;
    open_ = false;
}
