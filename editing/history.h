// The one history of the window's edits. A step is one user change of one
// value, or several changes made at once (kept edits put back), each kept as
// its control holds it (an edit's text, a radio group's item, a check box's
// 0 or 1), so that undoing it puts back exactly what the user saw. Knows no
// control: the window records and applies the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// A value the window edits, wherever it is shown: a character's value row,
// a skill's level or its rank (two values), a spell; or a value of the party.
struct ValueId {
    enum class Kind : uint8_t { Row, SkillLevel, SkillRank, Spell };
    Kind kind = Kind::Row;
    int character = -1;  // 0..35; -1: the party's
    int index = 0;       // Row: the value row; SkillLevel, SkillRank: the skill; Spell: its box (row * 11 + spell)
    bool operator==(const ValueId&) const = default;
};

struct Change {
    ValueId value;
    std::string before;
    std::string after;
};

// Undone and redone whole.
struct Step {
    std::vector<Change> changes;
};

class History {
public:
    // More than a session of edits needs; the oldest go first past it.
    static constexpr size_t Kept = 10000;

    // The user changed `value` from `before` to `after`. Within a run (typing
    // in one edit, clicks and arrows in one radio group) a change of the
    // value the open step is of joins that step; anything else starts a new
    // one, and what could have been redone is gone.
    void Record(const ValueId& value, const std::string& before, const std::string& after, bool run);
    // Changes made at once, as one step of their own.
    void RecordTogether(std::vector<Change> changes);
    // Focus left the control: the next change is a step of its own.
    void EndRun() { open_ = false; }
    // The step to take back, or to do again; null when there is none. Both
    // end the run.
    const Step* Undo();
    const Step* Redo();
    void Clear();
    size_t Undoable() const { return done_; }
    size_t Redoable() const { return steps_.size() - done_; }

private:
    void Push(Step step);

    std::deque<Step> steps_;
    size_t done_ = 0;  // steps_[0, done_) are done
    bool open_ = false;
};
