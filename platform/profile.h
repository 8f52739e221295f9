#pragma once
// Private-profile (INI) files with the semantics the settings rely on: sections and keys
// matched without regard to case, a missing file, section or key reading as the default, a
// value cut to the buffer length less one, and a write that creates the file, the section
// and the key in that order, replaces a value in place and never deletes anything.
//
// Writes are atomic (a temporary file renamed over the old one), so a crash or a full disk
// never leaves a half-written settings file: the old one stays as it was. A write goes through
// a symbolic link to its target and keeps the file's mode; a file that is read-only (its owner
// may not write it) or not writable by this user is left alone, and the write reports false.

#include <string>
#include <string_view>

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path);

// Replaces a whole file's contents in that way.
bool ReplaceFileContents(const std::string& path, const std::string& text);

// Returns false when the file could not be written. A line break in the value would start a
// new key; such characters are written as blanks.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);
