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
//
// Only regular files are read or replaced. A named pipe, a directory or a device at the path
// reads as a missing file, without ever waiting on it, and stays where it is: a write to it
// reports false.

#include <string>
#include <string_view>
#include <vector>

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, size_t bufferSize,
                                    const std::string& path);

// Replaces a whole file's contents in that way.
bool ReplaceFileContents(const std::string& path, const std::string& text);

// Returns false when the file could not be written. A line break in the value would start a
// new key; such characters are written as blanks.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path);

// A profile file read once, read and written in memory, and written back once: what one call
// of the functions above per key would give, without reading and replacing the whole file for
// every key (a save of the main window's settings writes some twenty).
class ProfileFile {
  public:
    // Reads the file; a missing or unreadable one, or one that is not a regular file, is empty.
    explicit ProfileFile(std::string path);
    std::string Get(std::string_view section, std::string_view key, std::string_view defaultValue,
                    size_t bufferSize) const;
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Replaces the file as the writes above do; false when it could not be written.
    bool Save() const;

  private:
    std::string path_;
    std::vector<std::string> lines_;
};
