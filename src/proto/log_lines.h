#pragma once
// How a log is counted in lines held. A log is read in successive text-mode reads of at most
// 511 characters, each ending after a line end: a line of L characters and its line end counts
// L / 511 + 1 times, a last line without a line end ceil(L / 511) times. Text mode reads CR LF
// as the one character LF; a CR that no LF follows is an ordinary character. The client
// reports that count with every log request and the manager sends what follows that many
// reads, so both sides must count with this one rule.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t kLogReadChars = 511;

class LogReadCounter {
  public:
    // The bytes may come in pieces of any size; a CR LF split between two pieces still reads
    // as one character.
    void Feed(std::string_view bytes);
    // Completed reads plus one for a read that is under way.
    int64_t Reads() const { return complete_ + (pending_ > 0 || crHeld_ ? 1 : 0); }
    // The bytes of the read under way, the last ones fed: text cut before them ends where its
    // last complete read ends. A held CR is among them, as the LF that may follow it would end
    // this read only then.
    size_t PendingBytes() const { return pending_ + (crHeld_ ? 1 : 0); }
    // Forgets the read under way, as when the text is cut back before its bytes.
    void DropPending() {
        pending_ = 0;
        crHeld_ = false;
    }

  private:
    int64_t complete_ = 0;
    size_t pending_ = 0;  // characters of the read under way, a held CR not among them
    bool crHeld_ = false; // the last byte fed was a CR; the next byte says what it reads as
};

// Byte offset in `text` after its first `reads` reads (the end when it has fewer).
size_t OffsetAfterLogReads(std::string_view text, int64_t reads);
