#pragma once
// LogIndex: where the rows of a log cache file lie, without their texts. A million-line log is
// indexed in one pass (the start and length of each line that makes a row, 9 bytes a row) and
// a row is read and parsed only when it is shown. A later look at the same file, which only
// ever grows by appending, indexes just what was added.

#include "details/log_grammar.h"
#include "net/log_cache.h"

#include <cstdint>
#include <string>
#include <vector>

class LogIndex {
  public:
    LogIndex() = default;
    ~LogIndex();
    LogIndex(const LogIndex&) = delete;
    LogIndex& operator=(const LogIndex&) = delete;

    struct Update {
        bool readable = false;
        // The rows before were kept and the new ones follow them; else indexed afresh.
        bool appended = false;
        // Rows from before that stand as they were; any after them are new.
        size_t kept = 0;
    };
    // Indexes the file at `path` by `grammar`'s rule of which lines make rows, in the pieces
    // the eager reader (ReadLogLines) takes. The same file under the same grammar, grown only
    // at its end, is indexed on from its last whole piece; anything else from its start. A
    // file that cannot be read leaves the index empty.
    Update Refresh(const std::string& path, const LogGrammar& grammar);
    void Clear();

    size_t RowCount() const { return starts_.size(); }
    // The line of a row as the eager reader hands it over; false when it cannot be read.
    bool ReadRow(size_t row, std::string& line) const;
    const std::string& Path() const { return path_; }
    const LogGrammar& Grammar() const { return grammar_; }

    // For readers that take many rows in one read (the log tab's search): where a row's line
    // lies in the file, its line end not included, and the file's bytes themselves.
    uint64_t RowStart(size_t row) const { return starts_[row]; }
    size_t RowLength(size_t row) const { return lengths_[row]; }
    // Up to `n` bytes at `offset`, fewer only at the file's end: the number read, or -1 on an
    // error or when no file is indexed.
    int64_t ReadBytes(uint64_t offset, char* data, size_t n) const;

  private:
    void CloseFile();

    int fd_ = -1;
    std::string path_;
    LogGrammar grammar_{};
    std::vector<uint64_t> starts_;
    std::vector<uint8_t> lengths_; // pieces hold at most 255 characters
    // After the last whole piece: a last line without its line end may still grow.
    uint64_t wholeEnd_ = 0;
    size_t wholeRows_ = 0;
    FileReadMark mark_;
};
