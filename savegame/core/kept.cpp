/*
 * Hashes the savegame's owned field bytes and builds the file name of a kept-edits patch in the
 * backups folder.
 */
#include "savegame/core/kept.h"

#include "savegame/core/sha256.h"

#include <cstdio>

std::string FieldsSha256(const Savegame& save) { return HexOf(Sha256Of(save.Owned)); }

std::string KeptEditsPath(const std::string& workingPath, const std::tm& time, bool declined, int number) {
    const std::string name = FileNameOf(workingPath);
    const size_t dot = name.rfind('.');
    // A leading dot, as in ".dod", belongs to the name, so the stamp goes at its end.
    const bool plain = dot == std::string::npos || dot == 0;
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(stamp, sizeof stamp, "-unsaved-%04d%02d%02d-%02d%02d%02d", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    std::string kept = plain ? name : name.substr(0, dot);
    kept.append(stamp);
    if (number > 1) kept.append("-").append(std::to_string(number));
    // For "editme.dod", number 2, declined: "editme-unsaved-STAMP-2.dod-declined.json".
    kept.append(plain ? "" : name.substr(dot)).append(declined ? "-declined.json" : ".json");
    return JoinPath(BackupFolder(workingPath), kept);
}
