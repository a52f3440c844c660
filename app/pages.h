// Editing the roster on the pages: the page binding that moves a character's
// values and the party's between the working state and the controls.
#pragma once

#include "savegame/core/chardata.h"
#include "savegame/core/savegame.h"

#include <initializer_list>
#include <string>

class TMainForm;
class TLabel;
class TControl;

// A character's rows and spell boxes.
void CommitPages(TMainForm& form, CharData& entry);
void ShowCharData(TMainForm& form, const CharData& entry);
// The party's rows: only a load shows them and only a save commits them.
void ShowParty(TMainForm& form, const Party& values);
void CommitParty(const TMainForm& form, Party& values);
// An old value, in its label and in the description of the controls that
// edit it: a screen reader reads a control without the label beside it.
void ShowOldValue(TLabel& label, const std::string& value, std::initializer_list<TControl*> inputs);
