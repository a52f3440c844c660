// Kept edits: while the pages hold values the file does not, they are kept
// in the backups folder, so that closing the window (which asks nothing),
// a crash or a kill loses none of them; a later load offers them back.
#include "app/Main.h"
#include "app/messages.h"
#include "app/pages.h"
#include "savegame/core/kept.h"
#include "ui/application.h"
#include "ui/convert.h"

#include <cstdio>

// The text is built in a 200-character buffer, which snprintf cuts short rather than overruns;
// std::tm counts years from 1900 and months from 0, so both are shifted before printing, and a
// count of exactly 1 takes "value" instead of "values".
std::string msg::KeptOffer(size_t values, const std::tm& time) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Edits not saved when the editor last closed (%zu %s, %04d-%02d-%02d %02d:%02d) can be put back.\n"
                  "Put them back?",
                  values, values == 1 ? "value" : "values", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                  time.tm_hour, time.tm_min);
    return text;
}

std::string msg::KeptElsewhere(const std::string& file, const std::string& kept) {
    return "Edits not saved when the editor last closed were made on " + file +
           " as it was before it changed, so they are not put back.\nThey are kept in " + kept +
           "; zarnok-save apply --force puts them into a savegame.";
}

// Fills copies, so Characters and PartyValues keep what the file holds and ChangesTo can compare
// against them; the pages are folded in only while a character is shown, and CommitPages needs a
// non-const form, hence the cast.
void TMainForm::EditedValues(Roster& roster, Party& party) const {
    roster = Characters;
    party = PartyValues;
    if (CurrentCharacter >= 0 && CurrentCharacter < CharacterCount) {
        // The pages as a change of character or SAVE would take them, with
        // the skill editor's values as focus leaving it would take them.
        CommitPages(const_cast<TMainForm&>(*this), roster[static_cast<size_t>(CurrentCharacter)]);
        StoreSkill(roster);
    }
    CommitParty(*this, party);
}

// An empty region means no savegame was ever taken over, so there are no values to compare and
// nothing is written; otherwise the edited values go to Keep with the working file, the saved
// state, the local time and the flush request.
void TMainForm::KeepEdits(bool flush) {
    if (Edited.File.region.empty()) return;  // nothing loaded, nothing edited
    Roster roster;
    Party party;
    EditedValues(roster, party);
    Edited.Kept.Keep(*Files, WorkingFile, Saved, Edited.File, roster, party, LocalNow(), flush);
}

// Yields one Change per value that differs between the form's stored roster and party and the
// given ones; characters that compare equal are skipped whole, and party rows are compared once,
// after all characters, under character -1.
std::vector<Change> TMainForm::ChangesTo(const Roster& roster, const Party& party) const {
    std::vector<Change> changes;
    auto add = [&](ValueId::Kind kind, int character, int index, std::string before, std::string after) {
        if (before != after) changes.push_back({{kind, character, index}, std::move(before), std::move(after)});
    };
    for (int c = 0; c < CharacterCount; ++c) {
        const CharData& was = Characters[static_cast<size_t>(c)];
        const CharData& now = roster[static_cast<size_t>(c)];
        if (was == now) continue;
        for (size_t i = 0; i < ValueRowCount; ++i) {
            const ValueRow& row = ValueRows[i];
            const int index = static_cast<int>(i);
            if (row.party) continue;
            if (row.kind == ValueKind::Name) add(ValueId::Kind::Row, c, index, was.Name, now.Name);
            else if (row.kind == ValueKind::Figure)
                add(ValueId::Kind::Row, c, index, std::to_string(was.*row.number), std::to_string(now.*row.number));
            else
                add(ValueId::Kind::Row, c, index, UnsignedDecimal(was.*row.number), UnsignedDecimal(now.*row.number));
        }
        for (int k = 0; k < SkillCount; ++k) {
            const auto s = static_cast<size_t>(k);
            add(ValueId::Kind::SkillLevel, c, k, UnsignedDecimal(was.SkillLevel[s]), UnsignedDecimal(now.SkillLevel[s]));
            add(ValueId::Kind::SkillRank, c, k, std::to_string(static_cast<int>(RankOf(was, s))),
                std::to_string(static_cast<int>(RankOf(now, s))));
        }
        // Only spells that have a box on the page are compared; row r, spell k take index r *
        // SchoolSpellCount + k, so each row owns its own block of indices.
        for (size_t r = 0; r < SpellCheckBoxes.size(); ++r)
            for (size_t k = 0; k < SpellCheckBoxes[r].size(); ++k)
                if (SpellCheckBoxes[r][k]) {
                    const int row = static_cast<int>(r), spell = static_cast<int>(k);
                    add(ValueId::Kind::Spell, c, static_cast<int>(r * SchoolSpellCount + k),
                        SpellFlag(was, row, spell) ? "1" : "0", SpellFlag(now, row, spell) ? "1" : "0");
                }
    }
    for (size_t i = 0; i < ValueRowCount; ++i)
        if (ValueRows[i].party)
            add(ValueId::Kind::Row, -1, static_cast<int>(i), UnsignedDecimal(PartyValues.*ValueRows[i].party),
                UnsignedDecimal(party.*ValueRows[i].party));
    return changes;
}

// Edits made on an earlier state of the file are declined outright; matching ones are offered with
// their count, and a "no" or an empty difference declines them too.
void TMainForm::OfferKeptEdits() {
    const std::optional<KeptFound> found = Edited.Kept.Newest(*Files, WorkingFile, Saved, Edited.File);
    if (!found) return;
    if (!found->matches) {
        // Said once: declined, it is not found again.
        const std::string declined = KeptEditsPath(WorkingFile, found->time, true, found->number);
        if (Edited.Kept.Decline(*Files, WorkingFile, *found))
            Application->MessageBox(msg::KeptElsewhere(WorkingName(), DisplayText(declined)), msg::KeptCaption,
                                    BoxOk | BoxIconInformation);
        return;
    }
    std::vector<Change> changes = ChangesTo(found->roster, found->party);
    if (changes.empty() ||
        Application->MessageBox(msg::KeptOffer(changes.size(), found->time), msg::KeptCaption,
                                BoxYesNo | BoxIconQuestion) != AnswerYes) {
        Edited.Kept.Decline(*Files, WorkingFile, *found);
        return;
    }
    // One step, shown where its first value is; kept on in the same file.
    for (auto c = changes.rbegin(); c != changes.rend(); ++c) PutBack(c->value, c->after);
    // All the values become a single step in Edited.Steps. Adopt comes before KeepEdits, so that
    // the values now on the pages are kept in the adopted file rather than in a new one.
    Edited.Steps.RecordTogether(std::move(changes));
    Edited.Kept.Adopt(*Files, found->path);
    KeepEdits();
}
