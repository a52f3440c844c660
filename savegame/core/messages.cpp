/*
 * Builds the texts a user sees when a savegame cannot be read, and picks the right one from a read
 * status, so every program reports the same failure in the same words.
 */
#include "savegame/core/messages.h"

#include "savegame/core/savegame.h"

std::string OpenFailedText(const std::string& file) { return "Unable to open " + file; }
std::string ReadFailedText(const std::string& file) { return "Unable to read " + file; }
std::string TooSmallText(const std::string& file, int64_t size) {
    // A 100-byte file reads "F is too small to be a savegame: 100 bytes, at least N expected.",
    // with N taken from MinimumSaveSize.
    return file + " is too small to be a savegame: " + std::to_string(size) + " bytes, at least " +
           std::to_string(MinimumSaveSize) + " expected.";
}
std::string TooLargeText(const std::string& file, int64_t size) {
    return file + " is too large to be a savegame: " + std::to_string(size) + " bytes.";
}

std::string ReadStatusText(ReadStatus status, const std::string& file, int64_t size) {
    switch (status) {
        case ReadStatus::Ok: return {};
        case ReadStatus::CannotOpen: return OpenFailedText(file);
        case ReadStatus::ReadFailed: return ReadFailedText(file);
        case ReadStatus::TooSmall: return TooSmallText(file, size);
        case ReadStatus::TooLarge: return TooLargeText(file, size);
    }
    // Reached only by a status value outside the listed cases; it then shows no message.
    return {};
}
