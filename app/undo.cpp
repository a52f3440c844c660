// Undo and redo over the whole savegame: every user change of a value is a
// step of the edited savegame's history (a typing run in one edit, or a run
// of clicks and arrows in one radio group, is one), and undoing or redoing a
// step shows where its value is: its character chosen, its page shown, its
// skill chosen, the value put into its control as if typed, and focus there.
#include "app/Main.h"
#include "app/pages.h"
#include "ui/application.h"

#include <string>

namespace {

ValueId Value(ValueId::Kind kind, int character, int index) {
    ValueId v;
    v.kind = kind;
    v.character = character;
    v.index = index;
    return v;
}

}  // namespace

void TMainForm::RecordSteps() {
    // Who is being edited at the moment of the change: the character shown,
    // or none for the party's values.
    auto record = [this](ValueId::Kind kind, bool party, int index, std::string before, std::string after, bool run) {
        Edited.Steps.Record(Value(kind, party ? -1 : CurrentCharacter, index), before, after, run);
        KeepEdits();
    };
    for (size_t i = 0; i < ValueRowCount; ++i) {
        const bool party = ValueRows[i].party != nullptr;
        const int row = static_cast<int>(i);
        if (TEdit* edit = ValueControls[i].edit)
            edit->OnUserChange = [=](TObject*) {
                record(ValueId::Kind::Row, party, row, edit->PreviousText(), edit->Text(), true);
            };
        if (TRadioGroup* group = ValueControls[i].group)
            group->OnUserChange = [=](TObject*) {
                record(ValueId::Kind::Row, party, row, std::to_string(group->PreviousIndex()),
                       std::to_string(group->ItemIndex()), true);
            };
    }
    SkillEdit->OnUserChange = [=, this](TObject*) {
        record(ValueId::Kind::SkillLevel, false, SkillComboBox->ItemIndex(), SkillEdit->PreviousText(), SkillEdit->Text(),
               true);
    };
    SkillRadioGroup->OnUserChange = [=, this](TObject*) {
        record(ValueId::Kind::SkillRank, false, SkillComboBox->ItemIndex(), std::to_string(SkillRadioGroup->PreviousIndex()),
               std::to_string(SkillRadioGroup->ItemIndex()), true);
    };
    for (size_t r = 0; r < SpellCheckBoxes.size(); ++r)
        for (size_t k = 0; k < SpellCheckBoxes[r].size(); ++k)
            if (TCheckBox* box = SpellCheckBoxes[r][k]) {
                const int index = static_cast<int>(r * SchoolSpellCount + k);
                box->OnUserChange = [=](TObject*) {
                    record(ValueId::Kind::Spell, false, index, box->Checked() ? "0" : "1", box->Checked() ? "1" : "0",
                           false);
                };
            }
    // A run ends where focus leaves its control (moving inside one radio
    // group is no leaving).
    OnControlExit = [this](TObject*) { Edited.Steps.EndRun(); };
}

void TMainForm::UndoClick(TObject*) {
    if (const Step* step = Edited.Steps.Undo()) PutBack(*step, false);
}

void TMainForm::RedoClick(TObject*) {
    if (const Step* step = Edited.Steps.Redo()) PutBack(*step, true);
}

void TMainForm::PutBack(Step step, bool redo) {
    // The last put back is the one shown: the step's first value.
    for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c) PutBack(c->value, redo ? c->after : c->before);
    KeepEdits();
}

void TMainForm::PutBack(const ValueId& value, const std::string& content) {
    // Its character, chosen as the user chooses one: the pages committed to
    // the character shown, the old values as the chosen one now holds them.
    if (value.character >= 0 && value.character != CurrentCharacter) {
        MainNPCComboBox->SetItemIndex(value.character);
        MainNPCComboBoxChange(this);
    }
    TControl* target = nullptr;
    const auto index = static_cast<size_t>(value.index);
    switch (value.kind) {
        case ValueId::Kind::Row: {
            const RowControls& c = ValueControls[index];
            if (c.edit) {
                c.edit->SetText(content);
                target = c.edit;
            } else {
                c.group->SetItemIndex(std::stoi(content));
                target = c.group;
            }
            break;
        }
        case ValueId::Kind::SkillLevel:
        case ValueId::Kind::SkillRank:
            if (SkillComboBox->ItemIndex() != value.index) {
                SkillComboBox->SetItemIndex(value.index);
                SkillComboBoxChange(this);
            }
            if (value.kind == ValueId::Kind::SkillLevel) {
                SkillEdit->SetText(content);
                target = SkillEdit;
            } else {
                SkillRadioGroup->SetItemIndex(std::stoi(content));
                target = SkillRadioGroup;
            }
            // Level and rank are the character's at once, as focus leaving
            // the skill editor would make them.
            StoreSkill();
            break;
        case ValueId::Kind::Spell: {
            TCheckBox* box = SpellCheckBoxes[index / SchoolSpellCount][index % SchoolSpellCount];
            box->SetChecked(content == "1");
            target = box;
            break;
        }
    }
    if (TTabSheet* page = target->Sheet()) PageControl1->SetActivePage(page);
    // Focus there, so that a screen reader says the value put back.
    target->SetFocus();
}
