// Edits kept unsaved, as a patch in the backups folder: the patch that
// `zarnok-save diff --patch` prints, with the size of the file they were made
// on and the SHA-256 of its field bytes, so that they are applied only to
// the file as it was (zarnok-save apply; --force applies them anyway).
#pragma once

#include "savegame/core/savegame.h"

#include <ctime>
#include <string>

// The SHA-256 of the savegame's owned field bytes (Savegame::Owned, as a
// load reads them), in hex: the patch's "fields_sha256".
std::string FieldsSha256(const Savegame& save);

// backups/STEM-unsaved-YYYYMMDD-HHMMSS[-N].EXT.json beside the savegame, or
// ending -declined.json for edits the user declined to save; -N for a
// `number` above 1 (two editors that began keeping in the same second).
std::string KeptEditsPath(const std::string& workingPath, const std::tm& time, bool declined, int number = 1);
