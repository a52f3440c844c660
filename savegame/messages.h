// The texts of the load and save commands' message boxes.
#pragma once

#include <cstdint>
#include <string>

namespace msg {
// OpenFailed serves both commands: save.cpp shows it with WriteOpenCaption when the stream cannot
// be opened for reading and writing, and the read-open caption is for the load side.
inline constexpr const char* OpenFailed = "Unable to open EDITME.DOD";
inline constexpr const char* ReadOpenCaption = "Error: Read File Open Failure";
inline constexpr const char* WriteOpenCaption = "Error: Write File Open Failure";
inline constexpr const char* ReadFailed = "Unable to read EDITME.DOD";
inline constexpr const char* ReadFailedCaption = "Error: Read Failure";
inline constexpr const char* Opened = "File opened";
inline constexpr const char* OpenedCaption = "Success";
inline constexpr const char* Confirm = "Are you sure you want to save to file?";
inline constexpr const char* ConfirmCaption = "Confirmation";
// Corruption appears under two captions: when a block's name check fails before anything is
// written, and when the reload after a save finds a different size.
inline constexpr const char* Corruption = "Probable file corruption!\nDiscard savegame and try again";
inline constexpr const char* NameMismatchCaption = "Error: Character Name Mismatch";
inline constexpr const char* SizeMismatchCaption = "Error: File Size Mismatch";
// Shown only after the stream has been released, when a write, seek or flush returned failure.
inline constexpr const char* WriteFailed = "Unable to write EDITME.DOD.\nThe savegame may be damaged: restore your backup.";
inline constexpr const char* WriteFailedCaption = "Error: Write Failure";

// Built from the measured size when it falls below MinimumSaveSize or above MaximumSaveSize, and
// shown under WriteOpenCaption.
std::string TooSmall(int64_t size);
std::string TooLarge(int64_t size);
}  // namespace msg
