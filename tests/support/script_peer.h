#pragma once
// A manager stand-in on 127.0.0.1 that the tests script: it checks each request's exact bytes,
// answers with given bytes, and can close, stall or lie at a chosen point.
//
// The script runs on a thread of its own, so the client under test can block on the GUI thread
// exactly as it does in the program.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Builds byte strings for scripts: little-endian integers, raw records, text.
class ByteWriter {
  public:
    ByteWriter& Int32(int32_t v) { return Raw(v); }
    ByteWriter& Uint32(uint32_t v) { return Raw(v); }
    template <typename T>
    ByteWriter& Raw(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes_.insert(bytes_.end(), p, p + sizeof(T));
        return *this;
    }
    ByteWriter& Text(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& Append(const Bytes& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    Bytes Take() { return std::move(bytes_); }
    const Bytes& bytes() const { return bytes_; }

  private:
    Bytes bytes_;
};

template <typename T>
Bytes AsBytes(const T& value) {
    return ByteWriter().Raw(value).Take();
}

class ScriptPeer {
  public:
    ScriptPeer();
    ~ScriptPeer();
    ScriptPeer(const ScriptPeer&) = delete;
    ScriptPeer& operator=(const ScriptPeer&) = delete;

    // Reads exactly expected.size() bytes and records a mismatch if they differ; a mismatch
    // ends the script and closes the connection.
    ScriptPeer& Expect(Bytes expected);
    ScriptPeer& Expect(std::string_view text) { return Expect(Bytes(text.begin(), text.end())); }
    // Reads and discards n bytes.
    ScriptPeer& Skip(size_t n);
    ScriptPeer& Reply(Bytes bytes);
    ScriptPeer& ReplyInt32(int32_t value) { return Reply(ByteWriter().Int32(value).Take()); }
    // Sends the bytes in pieces of `piece` bytes, pausing briefly between them.
    ScriptPeer& ReplyInPieces(Bytes bytes, size_t piece);
    // Sends nothing for a while, then goes on with the script.
    ScriptPeer& Pause(int milliseconds);
    // Closes the connection at once.
    ScriptPeer& Close();
    // Sends nothing more and waits until the client gives up and closes.
    ScriptPeer& Stall();
    // Closes the current connection and accepts the next one; later steps talk to it.
    ScriptPeer& AcceptNext();

    // Starts listening and running the script. Steps must be added before.
    void Start();
    uint16_t Port() const { return port_; }
    // Waits for the script to end (the client closes, or the script's last step ran and the
    // client closed) and returns what went wrong, empty when the client spoke as scripted.
    std::vector<std::string> Finish();

  private:
    struct Step {
        enum class Kind { Expect, Skip, Reply, ReplyPieces, Pause, Close, Stall, AcceptNext } kind;
        Bytes bytes;
        size_t count = 0;
    };
    void Run();
    bool ReadExactly(int fd, uint8_t* out, size_t n);
    void Error(std::string text);

    std::vector<Step> steps_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> errors_;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
uint16_t DeadPort();
