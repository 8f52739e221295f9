#pragma once
// A manager on 127.0.0.1 that sends each connection a given byte stream, all of it at once,
// then shuts its side for writing and reads whatever the client sends until the client closes.
// The client under test thus meets the stream exactly as a manager would send it, through the
// real transport, and the end of the stream reads as the manager closing the connection: no
// input can make the client wait for a time-out.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class LoopbackManager {
  public:
    LoopbackManager();
    ~LoopbackManager();
    LoopbackManager(const LoopbackManager&) = delete;
    LoopbackManager& operator=(const LoopbackManager&) = delete;

    uint16_t Port() const { return port_; }
    // What the next connection is sent.
    void SetStream(std::span<const uint8_t> bytes);
    // Waits until the last connection accepted has been closed on both sides, so that one
    // input's connection never overlaps the next one's.
    void WaitIdle();

  private:
    void Run();
    void Serve(int fd);

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable idle_;
    bool busy_ = false;
    std::vector<uint8_t> stream_;
    std::vector<uint8_t> sending_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
