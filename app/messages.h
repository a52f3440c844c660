// The texts of the load and save commands' message boxes. Those that name
// the savegame take its name as the messages show it ("EDITME.DOD").
#pragma once

#include "savegame/core/backup.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace msg {
std::string OpenFailed(const std::string& file);      // "Unable to open EDITME.DOD"
std::string ReadFailed(const std::string& file);      // "Unable to read EDITME.DOD"
std::string WriteFailed(const std::string& file);
std::string WriteFailedNoBackup(const std::string& file);  // when no backup was made since the LOAD
std::string NotReadBack(const std::string& file);         // written, then the read back failed
std::string TooSmall(const std::string& file, int64_t size);
std::string TooLarge(const std::string& file, int64_t size);
std::string FileChanged(const std::string& file);
std::string NoBackup(const std::string& file, const std::string& reason);
std::string NothingWritten(const std::string& file);
// Kept edits: offered back, and those made on the file before it changed.
std::string KeptOffer(size_t values, const std::tm& time);
std::string KeptElsewhere(const std::string& file, const std::string& kept);

inline constexpr const char* ReadOpenCaption = "Error: Read File Open Failure";
inline constexpr const char* WriteOpenCaption = "Error: Write File Open Failure";
inline constexpr const char* ReadFailedCaption = "Error: Read Failure";
inline constexpr const char* Opened = "File opened";
inline constexpr const char* OpenedCaption = "Success";
inline constexpr const char* Confirm = "Are you sure you want to save to file?";
inline constexpr const char* ConfirmCaption = "Confirmation";
inline constexpr const char* Corruption = "Probable file corruption!\nDiscard savegame and try again";
inline constexpr const char* NameMismatchCaption = "Error: Character Name Mismatch";
inline constexpr const char* SizeMismatchCaption = "Error: File Size Mismatch";
inline constexpr const char* WriteFailedCaption = "Error: Write Failure";
inline constexpr const char* NotReadBackCaption = "Error: Read Back Failure";
inline constexpr const char* FileChangedCaption = "Warning: File Changed";
inline constexpr const char* NoBackupCaption = "Warning: No Backup";
inline constexpr const char* SaveCancelledCaption = "Error: Save Cancelled";
inline constexpr const char* KeptCaption = "Unsaved Edits";

// Why no backup could be made, as the "No Backup" question says it.
const char* BackupReason(BackupStatus status);
}  // namespace msg
