#pragma once
// The status file a render server on the operator's machine keeps for the client's activity
// monitor: one frame under way, how far it has got, and the server's last message. The
// simulator plays that server with one of its farm's working servers, so the monitor has
// something to show beside the demo.

#include "farm.h"
#include "monitor/status_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class LocalStatusWriter {
  public:
    // Keeps the status file in `directory`, which is made when missing.
    explicit LocalStatusWriter(std::string directory);
    // Removes the file: a server that has stopped leaves no status behind.
    ~LocalStatusWriter();
    LocalStatusWriter(const LocalStatusWriter&) = delete;
    LocalStatusWriter& operator=(const LocalStatusWriter&) = delete;

    // Replaces the file with the status of `farm` now, at once for any reader; false with a
    // reason when it cannot.
    bool Write(const Farm& farm, std::string& error);
    // The status of the server followed: the frame it renders, in milliseconds of farm time
    // done and in all. Follows another working server once that one has none.
    LocalStatusRecord Status(const Farm& farm);

  private:
    std::string directory_;
    std::string path_;
    std::string temporary_;
    size_t server_ = 0;
};

} // namespace sim
