/*
 * Runs the command-line binary as a child process with a bare environment and a chosen standard
 * input. Both constructors open an input descriptor and hand it to Start, which forks and sends
 * the two output streams to temporary files, so the child never blocks on a reader. Finish reaps
 * the child and reads those files back; the destructor removes them.
 */
#include "cli_process.h"

#include "support/files.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef OVRA_CLI_BINARY
#error "OVRA_CLI_BINARY must name the ovra-cli binary"
#endif

std::string CliProcess::Binary() {
    return OVRA_CLI_BINARY;
}

CliProcess::CliProcess(const std::vector<std::string>& args, const std::string& folder,
                       const std::vector<std::string>& environment) {
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Start(args, folder, environment, in);
    close(in);
}

CliProcess::CliProcess(const std::vector<std::string>& args, const std::string& folder,
                       const std::string& typed) {
    int slave = -1;
    if (openpty(&terminal_, &slave, nullptr, nullptr, nullptr) != 0) {
        return;
    }
    Start(args, folder, {}, slave);
    // The child has its own duplicate as descriptor 0, so the parent's copy can go. The master
    // stays open in terminal_ for the object's life, because closing it would hang up the child's
    // terminal.
    close(slave);
    // a line discipline in canonical mode hands the line over at its line end
    if (write(terminal_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        close(terminal_);
        terminal_ = -1;
    }
}

void CliProcess::Start(const std::vector<std::string>& args, const std::string& folder,
                       const std::vector<std::string>& environment, int input) {
    char outPattern[] = "/tmp/ovra-cli-outXXXXXX";
    char errPattern[] = "/tmp/ovra-cli-errXXXXXX";
    const int outFd = mkstemp(outPattern);
    const int errFd = mkstemp(errPattern);
    outFile_ = outPattern;
    errFile_ = errPattern;
    std::vector<std::string> argv = {Binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    env.insert(env.end(), environment.begin(), environment.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(input, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (chdir(folder.c_str()) != 0) {
            // _exit skips the exit handlers and buffered output that the fork copied from the test
            // process. 126 and 127 follow the shell's convention, so a failed start shows up as an
            // exit status.
            _exit(126);
        }
        std::vector<char*> rawArgs;
        for (auto& a : argv) {
            rawArgs.push_back(a.data());
        }
        rawArgs.push_back(nullptr);
        std::vector<char*> rawEnv;
        for (auto& e : env) {
            rawEnv.push_back(e.data());
        }
        rawEnv.push_back(nullptr);
        execve(rawArgs[0], rawArgs.data(), rawEnv.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
}

CliProcess::~CliProcess() {
    // Still positive only when Finish never ran, for instance after a failed assertion.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) {
        close(terminal_);
    }
    std::remove(outFile_.c_str());
    std::remove(errFile_.c_str());
}

void CliProcess::Signal(int signal) const {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

CliResult CliProcess::Finish() {
    CliResult result;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once reaped, the number may be given to another process, so forgetting it keeps Signal and
    // the destructor from hitting a stranger.
    pid_ = -1;
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadWholeFile(outFile_);
    result.err = ReadWholeFile(errFile_);
    return result;
}

CliResult CliProcess::Run(const std::vector<std::string>& args, const std::string& folder,
                          const std::vector<std::string>& environment) {
    CliProcess process(args, folder, environment);
    return process.Finish();
}
