#pragma once
// LogIndex: where the rows of a log cache file lie, without their texts. A million-line log is
// indexed in one pass (the start and length of each line that makes a row, 8 bytes a row) and
// a row is read and parsed only when it is shown. A later look at the same file, which only
// ever grows by appending, indexes just what was added.
//
// The pass is made while the log is received: what each receive appends to a cache file is
// indexed on the way (by the grammar of its kind of log), once for all the indexes of the
// program, so the first look at a freshly fetched log takes that index instead of reading the
// file back. The index of the last receive is kept, and taken only for the file as that receive
// left it.

#include "details/log_grammar.h"
#include "net/log_cache.h"

#include <cstdint>
#include <string>
#include <vector>

class LogIndex {
  public:
    LogIndex();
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
    // at its end, is indexed on from its last whole piece; a file just received is taken from
    // the receive's index; anything else from its start. A file that cannot be read leaves the
    // index empty.
    Update Refresh(const std::string& path, const LogGrammar& grammar);
    void Clear();

    size_t RowCount() const { return rows_.rows.size(); }
    // The line of a row as the eager reader hands it over; false when it cannot be read.
    bool ReadRow(size_t row, std::string& line) const;
    const std::string& Path() const { return path_; }
    const LogGrammar& Grammar() const { return grammar_; }

    // For readers that take many rows in one read (the log tab's search): where a row's line
    // lies in the file, its line end not included, and the file's bytes themselves.
    uint64_t RowStart(size_t row) const { return rows_.rows[row] >> 8; }
    size_t RowLength(size_t row) const { return rows_.rows[row] & 0xff; }
    // Up to `n` bytes at `offset`, fewer only at the file's end: the number read, or -1 on an
    // error or when no file is indexed.
    int64_t ReadBytes(uint64_t offset, char* data, size_t n) const;

  private:
    // The rows of a log as far as its bytes were scanned, in the pieces ReadLogLines takes.
    struct Rows {
        // each the start of a row's line << 8 | its length: pieces hold at most 255 characters
        std::vector<uint64_t> rows;
        // After the last whole piece, and the rows up to it; a row after them is the last
        // piece of the file, not whole yet, which more bytes may still lengthen.
        uint64_t wholeEnd = 0;
        size_t wholeRows = 0;
        uint64_t scanned = 0; // bytes [wholeEnd, scanned) are `carry`
        std::string carry;

        // The next bytes of the file, from `scanned` on.
        void Scan(std::string_view bytes, const LogGrammar& grammar);
        // The file ends after the bytes scanned: a last piece that is not whole is a row too.
        void End(const LogGrammar& grammar);
        void Clear();

        void Add(uint64_t start, size_t length) { rows.push_back(start << 8 | length); }

      private:
        void Piece(uint64_t start, std::string_view piece, const LogGrammar& grammar);
    };

    void CloseFile();
    // Scans the open file from where `rows_` stands to its end; false on a read error.
    bool ScanFile();

    // Indexes what receives append to the cache; one for the program.
    class Receiver;
    static Receiver& Received();

    int fd_ = -1;
    std::string path_;
    LogGrammar grammar_{};
    Rows rows_;
    FileReadMark mark_;
};
