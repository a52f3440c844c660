// Choosing a character, and moving its values between the roster and the pages.
#include "app/Main.h"
#include "app/pages.h"
#include "ui/convert.h"

namespace {

// Each row of SpellCheckBoxes must line up with a row of SpellRows and with the rows SpellFlag
// reads.
static_assert(std::tuple_size_v<decltype(TMainForm::SpellCheckBoxes)> == SpellRowCount);

// Null slots are skipped; the visitor gets the box and the character's flag by reference, so one
// walk serves both directions: the commit copies box to flag, the show copies flag to box.
template <class Visit>
void ForEachSpellBox(TMainForm& form, CharData& entry, Visit visit) {
    for (size_t r = 0; r < form.SpellCheckBoxes.size(); ++r)
        for (size_t k = 0; k < form.SpellCheckBoxes[r].size(); ++k)
            if (TCheckBox* box = form.SpellCheckBoxes[r][k])
                visit(*box, SpellFlag(entry, static_cast<int>(r), static_cast<int>(k)));
}

// Portraits and voices beyond the 28 items are kept as stored: the group
// shows no selection and, left alone, commits nothing.
void ShowFigure(TLabel& label, TRadioGroup& group, uint32_t value) {
    // With 28 items, a stored value of 30 shows as "30" in the label while the group gets index
    // -1, no selection.
    ShowOldValue(label, UnsignedDecimal(value), {&group});
    const bool selectable = value < group.Items().size();
    group.SetItemIndex(selectable ? static_cast<int>(value) : -1);
}

// An index of -1 leaves the stored value as it was, so a figure beyond the list survives a commit
// untouched.
void CommitFigure(const TRadioGroup& group, uint32_t& value) {
    if (group.ItemIndex() >= 0) value = static_cast<uint32_t>(group.ItemIndex());
}

// A character's rows, each with its controls; the party's rows are LOAD's
// and SAVE's alone.
template <class Visit>
void ForEachCharacterRow(const TMainForm& form, Visit visit) {
    for (size_t i = 0; i < ValueRowCount; ++i)
        if (!ValueRows[i].party) visit(ValueRows[i], form.ValueControls[i]);
}

template <class Visit>
void ForEachPartyRow(const TMainForm& form, Visit visit) {
    for (size_t i = 0; i < ValueRowCount; ++i)
        if (ValueRows[i].party) visit(ValueRows[i], form.ValueControls[i]);
}

}  // namespace

// The label shows the stored value, and each input gets "Old value " plus that value as its
// accessible description, so a screen reader can tell it.
void ShowOldValue(TLabel& label, const std::string& value, std::initializer_list<TControl*> inputs) {
    label.SetCaption(value);
    std::string description = "Old value ";
    description += value;
    for (TControl* input : inputs) input->SetAccessibleDescription(description);
}

void CommitPages(TMainForm& form, CharData& entry) {
    ForEachCharacterRow(form, [&](const ValueRow& row, const TMainForm::RowControls& c) {
        switch (row.kind) {
            case ValueKind::Name: entry.Name = c.edit->Text(); break;
            // The stored value is passed as the default that NumberWithDefault falls back on.
            case ValueKind::Number: entry.*row.number = NumberWithDefault(c.edit->Text(), entry.*row.number); break;
            case ValueKind::Figure: CommitFigure(*c.group, entry.*row.number); break;
        }
    });
    ForEachSpellBox(form, entry, [](TCheckBox& box, bool& flag) { flag = box.Checked(); });
}

void ShowParty(TMainForm& form, const Party& values) {
    ForEachPartyRow(form, [&](const ValueRow& row, const TMainForm::RowControls& c) {
        ShowOldValue(*c.old, UnsignedDecimal(values.*row.party), {c.edit});
        c.edit->SetText(UnsignedDecimal(values.*row.party));
    });
}

void CommitParty(const TMainForm& form, Party& values) {
    ForEachPartyRow(form, [&](const ValueRow& row, const TMainForm::RowControls& c) {
        values.*row.party = NumberWithDefault(c.edit->Text(), values.*row.party);
    });
}

// Name rows have no old-value label. Edited.Shown records what the pages now display. The cast
// only suits ForEachSpellBox's signature: this visitor reads the flags and never writes them.
void ShowCharData(TMainForm& form, const CharData& entry) {
    ForEachCharacterRow(form, [&](const ValueRow& row, const TMainForm::RowControls& c) {
        switch (row.kind) {
            case ValueKind::Name: c.edit->SetText(entry.Name); break;
            case ValueKind::Number:
                ShowOldValue(*c.old, UnsignedDecimal(entry.*row.number), {c.edit});
                c.edit->SetText(UnsignedDecimal(entry.*row.number));
                break;
            case ValueKind::Figure: ShowFigure(*c.old, *c.group, entry.*row.number); break;
        }
    });
    form.ClassLabel->SetCaption(entry.ClassTitle);
    form.Edited.Shown = entry;
    form.SkillComboBox->SetItemIndex(0);
    ForEachSpellBox(form, const_cast<CharData&>(entry), [](TCheckBox& box, bool& flag) { box.SetChecked(flag); });
}

void TMainForm::MainNPCComboBoxChange(TObject* Sender) {
    const int chosen = MainNPCComboBox->ItemIndex();
    // A choice outside the roster is ignored; CurrentCharacter of -1 means no character has been
    // shown since the load, so there is nothing to commit before the switch.
    if (chosen < 0 || chosen >= CharacterCount) return;
    if (CurrentCharacter != -1) CommitPages(*this, Characters[static_cast<size_t>(CurrentCharacter)]);
    CurrentCharacter = chosen;
    ShowCharData(*this, Characters[static_cast<size_t>(chosen)]);
    SkillComboBoxChange(Sender);
    BasicTabSheet->SetTabVisible(true);
    SkillTabSheet->SetTabVisible(true);
    MainGroupBox2a->SetEnabled(true);
    MainGroupBox4->SetEnabled(true);
}
