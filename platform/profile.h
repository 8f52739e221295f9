#pragma once
// Private-profile (INI) files with the semantics the settings rely on: sections and keys
// matched without regard to case, a missing file, section or key reading as the default, a
// value cut to the buffer length less one, and a write that creates the file, the section
// and the key in that order, replaces a value in place and never deletes anything.
//
// Writes are atomic (a temporary file renamed over the old one), so a crash never leaves a
// half-written settings file.

#include <string>
#include <string_view>

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path);

// Returns false when the file could not be written. A line break in the value would start a
// new key; such characters are written as blanks.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);
