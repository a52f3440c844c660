// The savegame being edited, below the window and knowing no control: the
// file's values as last read or written, the values the pages edit, the
// character shown, and the history of the user's steps. The window's
// handlers move values between it and the controls.
#pragma once

#include "editing/history.h"
#include "editing/kept_edits.h"
#include "savegame/core/chardata.h"
#include "savegame/core/savegame.h"

#include <cstdint>

struct EditedSavegame {
    // The savegame as the last load read it or the last save left it: what
    // the next save compares the file with.
    Savegame Saved;
    // The bytes that load read: kept edits are written as a save of them
    // would write the values.
    FileBlocks File;
    // The roster and the party's values the pages edit. Gold and food are
    // taken from their edits by SAVE alone.
    Roster Characters{};
    Party PartyValues;
    // The character shown (-1: none), and its values as they were when it
    // was chosen: the old values beside the skill editor's new one.
    int32_t CurrentCharacter = -1;
    CharData Shown;
    History Steps;
    // The edits not saved, kept beside the savegame until saved or undone.
    KeptEdits Kept;

    // A load's savegame, taken over: its values are the ones edited, and no
    // character is shown yet. The history is the caller's to keep or clear.
    void TakeOver(Savegame&& read, FileBlocks&& file) {
        Saved = std::move(read);
        File = std::move(file);
        Characters = Saved.Characters;
        PartyValues = Saved.Values;
        CurrentCharacter = -1;
    }
};
