#pragma once
// LogSearch: a text found in the rows of a log tab without parsing the log row by row. The rows
// are read through their index in large pieces and the text is looked for in the bytes of the
// lines; a row is parsed only where its line holds the text, or where the text could lie in
// what the row shows around the line's own words ("Frame ", " completed by ", a frame number
// written out), which each kind of line of the two grammars names. A million-line log is
// searched for a word in about the time it takes to read it.

#include "details/log_index.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class LogSearch {
  public:
    // Starts looking for `text` in the rows of `index`: rows whose label (the time stamp,
    // without the list's indent) or value, as the log tab shows them, hold it, the letters A to
    // Z of either case alike; other bytes compare as they are (the text is taken as UTF-8). An
    // empty text finds nothing. A text that holds the one found last, once that search is done,
    // is looked for only among the rows found then, so typing on narrows the rows found. The
    // same text again goes on with its search. Continue does the work.
    void Start(const LogIndex& index, std::string_view text);
    // Goes on with the search, a piece of the file (a large read) at a time, for as long as
    // `goOn` says after each piece: a huge log is searched between the events of the window.
    // The rows found so far are in Rows(). true once the search is done.
    bool Continue(const LogIndex& index, const std::function<bool()>& goOn);
    bool Done() const { return mode_ == Mode::Done; }
    // Start, and Continue to the end.
    void Find(const LogIndex& index, std::string_view text);
    // After the index was refreshed: it kept its first `kept` rows and may have gained others.
    // The rows from `kept` on are searched for the same text (by Continue).
    void Grew(const LogIndex& index, size_t kept);
    // After the index was refreshed from a file it shows afresh: searched again from its start.
    void Renew(const LogIndex& index) { Grew(index, 0); }
    void Clear();

    // The text looked for, its letters folded to lower case.
    const std::string& Text() const { return text_; }
    // The rows found, in order.
    const std::vector<int>& Rows() const { return rows_; }
    bool Found(int row) const;

  private:
    enum class Mode {
        Done,
        All,    // every row from next_ on
        Narrow, // the rows before_ from its next_-th on
    };
    std::string text_;
    std::vector<int> rows_;
    Mode mode_ = Mode::Done;
    size_t next_ = 0;
    std::vector<int> before_; // while narrowing: the rows the shorter text found
    std::vector<char> buffer_;
    size_t searched_ = 0; // once done: the rows of the index the rows found stand for
};

// Whether the line of a row of a log read by `grammar` is an error: an ERR line of a job log
// ("Server %s failed frame %d. %s"), an entry of kind ERR of a server log ("Error: %s"). Lines of
// a grammar other than those two are not.
bool LogLineIsError(const LogGrammar& grammar, std::string_view line);

// Appends to `out` the rows of `index` from `from` on whose lines are errors, in order. false
// when the file could not be read to the last row.
bool FindErrorRows(const LogIndex& index, size_t from, std::vector<int>& out);

// Calls `row` with each of `rows` (ascending rows of `index`) and its line, the lines read from
// the file in large pieces. false when the file could not be read for all of them.
bool ForEachLogRow(const LogIndex& index, std::span<const int> rows,
                   const std::function<void(int row, std::string_view line)>& row);
