#pragma once
// Runs ovra-manager-sim as a child process on a free loopback port for end-to-end tests.

#include <cstdint>
#include <string>
#include <vector>

class SimProcess {
  public:
    // Starts the simulator with `args` (plus --port 0) and waits for its port.
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Running() const { return port_ != 0; }
    uint16_t Port() const { return port_; }
    // Everything the simulator wrote to standard error so far.
    std::string Errors() const;
    // Has the simulator close every client's connection (SIGUSR1) and waits until it has: its
    // line saying so on standard error comes after the connections are closed. Those that
    // connect afterwards are served. false when the line did not come within 10 s.
    bool DropAllClients();
    // The path of the simulator binary, fixed at build time.
    static std::string Binary();

  private:
    int pid_ = -1;
    uint16_t port_ = 0;
    std::string errorFile_;
};
