// Choosing a character, and moving its values between the roster and the pages.
#include "app/Main.h"
#include "ui/convert.h"

namespace {

// Binds a CharData number to the label that shows its stored value and to the edit the user types
// in, as member pointers, so one table drives both showing and committing.
struct NumberBinding {
    uint32_t CharData::*field;
    TLabel* TMainForm::*label;
    TEdit* TMainForm::*edit;
};

// The numbers of the pages, in the order both directions handle them.
constexpr NumberBinding NumberBindings[] = {
    {&CharData::Might, &TMainForm::MightLabel, &TMainForm::MightEdit},
    {&CharData::Intellect, &TMainForm::IntellectLabel, &TMainForm::IntellectEdit},
    {&CharData::Personality, &TMainForm::PersonalityLabel, &TMainForm::PersonalityEdit},
    {&CharData::Endurance, &TMainForm::EnduranceLabel, &TMainForm::EnduranceEdit},
    {&CharData::Accuracy, &TMainForm::AccuracyLabel, &TMainForm::AccuracyEdit},
    {&CharData::Speed, &TMainForm::SpeedLabel, &TMainForm::SpeedEdit},
    {&CharData::Luck, &TMainForm::LuckLabel, &TMainForm::LuckEdit},
    {&CharData::BirthYear, &TMainForm::BirthLabel, &TMainForm::BirthEdit},
    {&CharData::Age, &TMainForm::AgeLabel, &TMainForm::AgeEdit},
    {&CharData::SkillPoints, &TMainForm::SkillPointLabel, &TMainForm::SkillPointEdit},
};

// The spell rows as the page shows them: Vampire before Dark Elf.
bool* SpellRow(CharData& entry, size_t row) {
    // Any row past 10 reads the dragon flags.
    if (row < SchoolCount) return entry.SchoolSpells[row].data();
    if (row == 9) return entry.VampireSpells.data();
    if (row == 10) return entry.DarkElfSpells.data();
    return entry.DragonSpells.data();
}

template <class Visit>
void ForEachSpellBox(TMainForm& form, CharData& entry, Visit visit) {
    // A position the page has no box for is null and skipped, so its flag keeps its stored value
    // both ways.
    for (size_t r = 0; r < form.SpellCheckBoxes.size(); ++r) {
        bool* flags = SpellRow(entry, r);
        for (size_t k = 0; k < form.SpellCheckBoxes[r].size(); ++k)
            if (TCheckBox* box = form.SpellCheckBoxes[r][k]) visit(*box, flags[k]);
    }
}

// Portraits and voices beyond the 28 items are kept as stored: the group
// shows no selection and, left alone, commits nothing.
void ShowFigure(TLabel& label, TRadioGroup& group, uint32_t value) {
    label.SetCaption(UnsignedDecimal(value));
    // With a 28-item group, 27 selects the last item and 28 or more selects none.
    const bool selectable = value < group.Items().size();
    group.SetItemIndex(selectable ? static_cast<int>(value) : -1);
}

void CommitFigure(const TRadioGroup& group, uint32_t& value) {
    if (group.ItemIndex() >= 0) value = static_cast<uint32_t>(group.ItemIndex());
}

}  // namespace

void CommitPages(TMainForm& form, CharData& entry) {
    entry.Name = form.BasicNameEdit->Text();
    for (const NumberBinding& b : NumberBindings)
        entry.*b.field = NumberWithDefault((form.*b.edit)->Text(), entry.*b.field);
    CommitFigure(*form.PortraitRadioGroup, entry.Portrait);
    CommitFigure(*form.VoiceRadioGroup, entry.Voice);
    ForEachSpellBox(form, entry, [](TCheckBox& box, bool& flag) { flag = box.Checked(); });
}

void ShowCharData(TMainForm& form, const CharData& entry) {
    form.BasicNameEdit->SetText(entry.Name);
    form.ClassLabel->SetCaption(entry.ClassTitle);
    for (const NumberBinding& b : NumberBindings) {
        (form.*b.label)->SetCaption(UnsignedDecimal(entry.*b.field));
        (form.*b.edit)->SetText(UnsignedDecimal(entry.*b.field));
    }
    ShowFigure(*form.PortraitLabel, *form.PortraitRadioGroup, entry.Portrait);
    ShowFigure(*form.VoiceLabel, *form.VoiceRadioGroup, entry.Voice);
    // The skill values as chosen are kept on the form, apart from the roster entry that the page
    // edits.
    form.OldSkillLevel = entry.SkillLevel;
    form.OldSkillExpert = entry.SkillExpert;
    form.OldSkillMaster = entry.SkillMaster;
    form.OldSkillGrandmaster = entry.SkillGrandmaster;
    // The skill list restarts at its first skill; the chooser's SkillComboBoxChange then runs for
    // that skill.
    form.SkillComboBox->SetItemIndex(0);
    // The cast only lets the read and the write share ForEachSpellBox; this visitor never writes a
    // flag.
    ForEachSpellBox(form, const_cast<CharData&>(entry), [](TCheckBox& box, bool& flag) { box.SetChecked(flag); });
}

void TMainForm::MainNPCComboBoxChange(TObject* Sender) {
    const int chosen = MainNPCComboBox->ItemIndex();
    // No selection, or an index past the roster, changes nothing.
    if (chosen < 0 || chosen >= CharacterCount) return;
    // The character being left is committed first, so its page edits reach the roster before the
    // pages are overwritten; -1 means none was shown yet.
    if (CurrentCharacter != -1) CommitPages(*this, Characters[static_cast<size_t>(CurrentCharacter)]);
    CurrentCharacter = chosen;
    ShowCharData(*this, Characters[static_cast<size_t>(chosen)]);
    SkillComboBoxChange(Sender);
    // The pages open only once a character is shown.
    BasicTabSheet->SetTabVisible(true);
    SkillTabSheet->SetTabVisible(true);
    MainGroupBox2a->SetEnabled(true);
    MainGroupBox4->SetEnabled(true);
}
