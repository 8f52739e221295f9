#pragma once
// ovra-cli run as the shell runs it: in a folder of its own, standard input from /dev/null (no
// terminal) or from a terminal of its own that a test types on, no OVRA_MANAGER unless given;
// what it wrote and how it ended, for the tests.

#include <string>
#include <vector>

struct CliResult {
    int status = -1; // the exit status; 128 + the signal when a signal ended it
    std::string out;
    std::string err;
};

class CliProcess {
  public:
    // Starts `ovra-cli args...` in `folder`; `environment` entries NAME=VALUE are added to a
    // PATH-only environment.
    CliProcess(const std::vector<std::string>& args, const std::string& folder,
               const std::vector<std::string>& environment = {});
    // With a pseudo-terminal on standard input, on which `typed` is typed.
    CliProcess(const std::vector<std::string>& args, const std::string& folder,
               const std::string& typed);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    void Signal(int signal) const;
    // Waits for the end (at most 60 s, then SIGKILL).
    CliResult Finish();

    // Runs it to its end.
    static CliResult Run(const std::vector<std::string>& args, const std::string& folder,
                         const std::vector<std::string>& environment = {});
    static std::string Binary();

  private:
    void Start(const std::vector<std::string>& args, const std::string& folder,
               const std::vector<std::string>& environment, int input);

    int pid_ = -1;
    int terminal_ = -1; // the pseudo-terminal's master side
    std::string outFile_;
    std::string errFile_;
};
