// The skill editor: one skill at a time, stored when focus leaves it.
#include "app/Main.h"
#include "app/pages.h"
#include "ui/convert.h"

namespace {

// The chosen character and skill, or false when either list has none.
bool Chosen(const TMainForm& form, size_t& character, size_t& skill) {
    const int c = form.MainNPCComboBox->ItemIndex();
    const int s = form.SkillComboBox->ItemIndex();
    if (c < 0 || c >= CharacterCount || s < 0 || s >= SkillCount) return false;
    character = static_cast<size_t>(c);
    skill = static_cast<size_t>(s);
    return true;
}

}  // namespace

void TMainForm::SkillComboBoxChange(TObject*) {
    size_t c, s;
    if (!Chosen(*this, c, s)) return;
    // A Normal skill's old value is its level alone.
    const CharData& shown = Edited.Shown;
    const SkillState was{shown.SkillLevel[s], false, shown.SkillExpert[s], shown.SkillMaster[s], shown.SkillGrandmaster[s]};
    std::string old = UnsignedDecimal(shown.SkillLevel[s]);
    if (was.Rank() != SkillRank::Normal) old = old + " " + RankName(was.Rank());
    ShowOldValue(*SkillLabel, old, {SkillEdit, SkillRadioGroup});
    const CharData& entry = Characters[c];
    SkillEdit->SetText(UnsignedDecimal(entry.SkillLevel[s]));
    SkillRadioGroup->SetItemIndex(static_cast<int>(RankOf(entry, s)));
}

void TMainForm::StoreSkill() { StoreSkill(Characters); }

void TMainForm::StoreSkill(Roster& roster) const {
    size_t c, s;
    if (!Chosen(*this, c, s)) return;
    CharData& entry = roster[c];
    entry.SkillLevel[s] = NumberWithDefault(SkillEdit->Text(), entry.SkillLevel[s]);
    const int k = SkillRadioGroup->ItemIndex();
    SetRank(entry, s, k >= 1 && k <= 3 ? static_cast<SkillRank>(k) : SkillRank::Normal);
}

void TMainForm::SkillEditExit(TObject*) { StoreSkill(); }
void TMainForm::SkillRadioGroupExit(TObject*) { StoreSkill(); }
