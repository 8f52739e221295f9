#pragma once
// A manager that answers every request in the right shape but with random contents: names
// without NULs, offsets anywhere, any state, any date, logs of random bytes. Counts stay small
// and honest, so the client reads everything and shows it; what is tested is that nothing the
// manager says can crash the client or make it misbehave under the sanitizers.

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

class GarbagePeer {
  public:
    explicit GarbagePeer(uint32_t seed);
    ~GarbagePeer();
    GarbagePeer(const GarbagePeer&) = delete;
    GarbagePeer& operator=(const GarbagePeer&) = delete;
    uint16_t Port() const { return port_; }

  private:
    void Run();
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::mt19937 rng_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
