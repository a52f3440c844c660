// The editor's one window: its controls and its handlers. The handlers live
// beside what they do in app/: load, save, the page binding and selection,
// the skill editor, undo. What they edit is editing/'s EditedSavegame; the
// savegame itself is savegame/core's.
#pragma once

#include "app/value_rows.h"
#include "savegame/core/chardata.h"
#include "savegame/core/file_system.h"
#include "savegame/core/savegame.h"
#include "savegame/core/stream.h"
#include "editing/edited_savegame.h"
#include "ui/controls.h"

#include <array>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The controls the editor's code reaches by name, as (class, name). Each
// becomes a member of that name bound to the form's control of that name, so
// the two cannot be spelt apart: a name the form lacks stops the constructor
// with the name in its message.
#define ZARNOK_MAIN_FORM_CONTROLS(X)    \
    X(TPageControl, PageControl1)       \
    X(TTabSheet, MainTabSheet)          \
    X(TTabSheet, BasicTabSheet)         \
    X(TTabSheet, SkillTabSheet)         \
    X(TGroupBox, MainGroupBox1)         \
    X(TGroupBox, MainGroupBox2a)        \
    X(TGroupBox, MainGroupBox2b)        \
    X(TGroupBox, MainGroupBox3)         \
    X(TGroupBox, MainGroupBox4)         \
    X(TGroupBox, GroupBox1)             \
    X(TGroupBox, MainGroupBox6)         \
    X(TButton, MainButton1)             \
    X(TButton, MainButton3)             \
    X(TComboBox, MainNPCComboBox)       \
    X(TLabel, GoldLabel)                \
    X(TLabel, FoodLabel)                \
    X(TEdit, GoldEdit)                  \
    X(TEdit, FoodEdit)                  \
    X(TEdit, BasicNameEdit)             \
    X(TLabel, ClassLabel)               \
    X(TLabel, BirthLabel)               \
    X(TEdit, BirthEdit)                 \
    X(TLabel, AgeLabel)                 \
    X(TEdit, AgeEdit)                   \
    X(TLabel, MightLabel)               \
    X(TEdit, MightEdit)                 \
    X(TLabel, IntellectLabel)           \
    X(TEdit, IntellectEdit)             \
    X(TLabel, PersonalityLabel)         \
    X(TEdit, PersonalityEdit)           \
    X(TLabel, EnduranceLabel)           \
    X(TEdit, EnduranceEdit)             \
    X(TLabel, AccuracyLabel)            \
    X(TEdit, AccuracyEdit)              \
    X(TLabel, SpeedLabel)               \
    X(TEdit, SpeedEdit)                 \
    X(TLabel, LuckLabel)                \
    X(TEdit, LuckEdit)                  \
    X(TLabel, VoiceLabel)               \
    X(TRadioGroup, VoiceRadioGroup)     \
    X(TLabel, PortraitLabel)            \
    X(TRadioGroup, PortraitRadioGroup)  \
    X(TLabel, SkillPointLabel)          \
    X(TEdit, SkillPointEdit)            \
    X(TComboBox, SkillComboBox)         \
    X(TLabel, SkillLabel)               \
    X(TEdit, SkillEdit)                 \
    X(TRadioGroup, SkillRadioGroup)

class TMainForm : public TForm {
public:
    TMainForm();

    // ---- Controls the editor's code uses ----
#define ZARNOK_CONTROL_MEMBER(Class, Name) Class* Name = nullptr;
    ZARNOK_MAIN_FORM_CONTROLS(ZARNOK_CONTROL_MEMBER)
#undef ZARNOK_CONTROL_MEMBER
    // The spell grid as the page shows it: rows Fire .. Dark, Vampire, Dark
    // Elf, Dragon; boxes from 1 at index 0. Rows of four leave the rest null.
    std::array<std::array<TCheckBox*, SchoolSpellCount>, 12> SpellCheckBoxes{};
    // The controls of each value row (app/value_rows.h), in the rows' order,
    // found by the names the row gives them.
    struct RowControls {
        TLabel* old = nullptr;          // null for the name
        TEdit* edit = nullptr;          // Name and Number rows
        TRadioGroup* group = nullptr;   // Figure rows
    };
    std::array<RowControls, ValueRowCount> ValueControls{};

    // ---- Handlers ----
    void MainButton1Click(TObject* Sender);     // load (app/load.cpp)
    void MainButton3Click(TObject* Sender);     // save (app/save.cpp)
    void MainNPCComboBoxChange(TObject* Sender); // selection (app/pages.cpp)
    void SkillComboBoxChange(TObject* Sender);  // skill editor (app/skills.cpp)
    void SkillRadioGroupExit(TObject* Sender);
    void SkillEditExit(TObject* Sender);
    // Ctrl+Z; Ctrl+Y and Ctrl+Shift+Z (app/undo.cpp).
    void UndoClick(TObject* Sender);
    void RedoClick(TObject* Sender);

    // ---- What the window edits ----
    EditedSavegame Edited;
    // Its parts by the names the handlers have always used.
    Savegame& Saved = Edited.Saved;
    Roster& Characters = Edited.Characters;
    Party& PartyValues = Edited.PartyValues;
    int32_t& CurrentCharacter = Edited.CurrentCharacter;

    // The savegame the commands work on, and the name its messages give it.
    std::string WorkingFile = SaveFileName;
    std::string WorkingName() const;
    // The file system the commands work through: the real one, unless a test
    // or benchmark puts one of its own here.
    std::shared_ptr<FileSystem> Files = PlatformFileSystem();
    // A backup is made before the first write after each press of LOAD.
    bool BackupDue = false;
    // A backup was made since the last LOAD: a failed write can point to it.
    bool BackupMade = false;
    // Local time, for the backup's name.
    std::function<std::tm()> Now;

    // The load of a savegame named at start, before the window is shown:
    // no "File opened"; a failure's box waits until the window is shown,
    // and the window stays as it was.
    void LoadAtStart();

private:
    template <class T>
    T* Named(const std::string& name);
    void StoreSkill();
    // The skill editor's level and rank into `roster`'s character shown.
    void StoreSkill(Roster& roster) const;
    // The history: each value control's user changes recorded as steps, and
    // a step's value put back where it is shown (app/undo.cpp).
    void RecordSteps();
    void PutBack(const ValueId& value, const std::string& content);
    void PutBack(Step step, bool redo);
    // Kept edits (app/kept.cpp): the values the pages hold now, taken as a
    // save takes them, kept beside the savegame while they differ from it;
    // and those kept before, offered back after a load.
    void EditedValues(Roster& roster, Party& party) const;
    void KeepEdits(bool flush = false);
    void OfferKeptEdits();
    std::vector<Change> ChangesTo(const Roster& roster, const Party& party) const;
    std::tm LocalNow() const { return Now ? Now() : LocalTime(); }
    // The load itself; a press of LOAD also makes the next save back up.
    bool LoadSavegame(TObject* Sender);
    // The box of a read that failed; true when it did not.
    bool ShowReadStatus(ReadStatus status, int64_t size);
    // Shows what a load read, taking it over; the box "File opened" after it.
    void ShowRead(TObject* Sender, Savegame& read, FileBlocks&& file);
    // A message box of the load, or of the load at start, kept for later.
    void Tell(const std::string& text, const char* caption, unsigned flags);
    bool loadingAtStart_ = false;
    struct Message {
        std::string text;
        std::string caption;
        unsigned flags;
    };
    std::vector<Message> startMessages_;
};

// The one window, once the application has created it.
extern TMainForm* MainForm;

// The window on `file`, when one was named: the file is its working file,
// and is loaded before the window is shown.
void StartWith(TMainForm& form, const std::string& file);

// The program: initialise, create the window (on `file` when one was named),
// run; 0 when it ends.
int RunEditor(class TBackend& backend, const std::string& file = {});
