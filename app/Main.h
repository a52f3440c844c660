// The editor's one window: its controls, its working state and its handlers.
// The handlers live beside what they do: load and save in app/, selection
// and the skill editor in editing/; the savegame itself is savegame/core's.
#pragma once

#include "savegame/core/chardata.h"
#include "savegame/core/file_system.h"
#include "savegame/core/savegame.h"
#include "savegame/core/stream.h"
#include "ui/controls.h"

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class TMainForm : public TForm {
public:
    TMainForm();

    // ---- Controls the editor's code uses ----
    TPageControl* PageControl1;
    TTabSheet* MainTabSheet;
    TTabSheet* BasicTabSheet;
    TTabSheet* SkillTabSheet;

    TGroupBox* MainGroupBox1;
    TGroupBox* MainGroupBox2a;
    TGroupBox* MainGroupBox2b;
    TGroupBox* MainGroupBox3;
    TGroupBox* MainGroupBox4;
    TGroupBox* GroupBox1;
    TGroupBox* MainGroupBox6;
    TButton* MainButton1;
    TButton* MainButton3;
    TComboBox* MainNPCComboBox;
    TLabel* GoldLabel;
    TLabel* FoodLabel;
    TEdit* GoldEdit;
    TEdit* FoodEdit;

    TEdit* BasicNameEdit;
    TLabel* ClassLabel;
    TLabel* BirthLabel;
    TEdit* BirthEdit;
    TLabel* AgeLabel;
    TEdit* AgeEdit;
    TLabel* MightLabel;
    TEdit* MightEdit;
    TLabel* IntellectLabel;
    TEdit* IntellectEdit;
    TLabel* PersonalityLabel;
    TEdit* PersonalityEdit;
    TLabel* EnduranceLabel;
    TEdit* EnduranceEdit;
    TLabel* AccuracyLabel;
    TEdit* AccuracyEdit;
    TLabel* SpeedLabel;
    TEdit* SpeedEdit;
    TLabel* LuckLabel;
    TEdit* LuckEdit;
    TLabel* VoiceLabel;
    TRadioGroup* VoiceRadioGroup;
    TLabel* PortraitLabel;
    TRadioGroup* PortraitRadioGroup;

    TLabel* SkillPointLabel;
    TEdit* SkillPointEdit;
    TComboBox* SkillComboBox;
    TLabel* SkillLabel;
    TEdit* SkillEdit;
    TRadioGroup* SkillRadioGroup;
    // The spell grid as the page shows it: rows Fire .. Dark, Vampire, Dark
    // Elf, Dragon; boxes from 1 at index 0. Rows of four leave the rest null.
    std::array<std::array<TCheckBox*, SchoolSpellCount>, 12> SpellCheckBoxes{};

    // ---- Handlers ----
    void MainButton1Click(TObject* Sender);     // load (app/load.cpp)
    void MainButton3Click(TObject* Sender);     // save (app/save.cpp)
    void MainNPCComboBoxChange(TObject* Sender); // selection (editing/selection.cpp)
    void SkillComboBoxChange(TObject* Sender);  // skill editor (editing/skills.cpp)
    void SkillRadioGroupExit(TObject* Sender);
    void SkillEditExit(TObject* Sender);

    // ---- Working state ----
    std::unique_ptr<TStream> SaveStream;  // only while a load or save runs
    int64_t SaveSize = 0;
    int32_t CurrentCharacter = -1;
    uint32_t PartyGold = 0;
    uint32_t PartyFood = 0;
    std::array<uint32_t, SkillCount> OldSkillLevel{};
    std::array<bool, SkillCount> OldSkillExpert{};
    std::array<bool, SkillCount> OldSkillMaster{};
    std::array<bool, SkillCount> OldSkillGrandmaster{};

    // The savegame the commands work on, and the name its messages give it.
    std::string WorkingFile = SaveFileName;
    std::string WorkingName() const;
    // The file system the commands work through: the real one, unless a test
    // or benchmark puts one of its own here.
    std::shared_ptr<FileSystem> Files = PlatformFileSystem();
    // The owned bytes as the last load read them or the last complete save
    // wrote them: a save that finds others in the file asks first.
    OwnedImage LoadedOwned;
    int64_t LoadedSize = 0;
    // A backup is made before the first write after each press of LOAD.
    bool BackupDue = false;
    // Local time, for the backup's name.
    std::function<std::tm()> Now;

private:
    template <class T>
    T* Named(const std::string& name);
    void StoreSkill();
    // The load itself; a press of LOAD also makes the next save back up.
    bool LoadSavegame(TObject* Sender);
};

// The one window, once the application has created it.
extern TMainForm* MainForm;

// Page binding (editing/selection.cpp).
void CommitPages(TMainForm& form, CharData& entry);
void ShowCharData(TMainForm& form, const CharData& entry);

// The program: initialise, create the window (on `file` when one was named),
// run; 0 when it ends.
int RunEditor(class TBackend& backend, const std::string& file = {});
