// What the window and zarnok-save tell a user about a savegame that could
// not be read, in the same words; each names the file as its program shows it
// (the window "EDITME.DOD", the command line the path as given).
#pragma once

#include <cstdint>
#include <string>

enum class ReadStatus;

std::string OpenFailedText(const std::string& file);  // "Unable to open EDITME.DOD"
std::string ReadFailedText(const std::string& file);  // "Unable to read EDITME.DOD"
std::string TooSmallText(const std::string& file, int64_t size);
std::string TooLargeText(const std::string& file, int64_t size);
// The one of them that `status` calls for ("" for Ok).
std::string ReadStatusText(ReadStatus status, const std::string& file, int64_t size);
