/*
 * Runs the simulator as a child process and talks to it through its output and signals. The
 * constructor forks it, reads the port from the first line of a pipe and sends standard error to a
 * temporary file, which Errors rereads whole and DropAllClients polls for confirmation. The
 * destructor ends the child and deletes that file.
 */
#include "sim_process.h"

#include "files.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef OVRA_SIM_BINARY
#error "OVRA_SIM_BINARY must name the simulator binary"
#endif

std::string SimProcess::Binary() {
    return OVRA_SIM_BINARY;
}

SimProcess::SimProcess(const std::vector<std::string>& args) {
    char pattern[] = "/tmp/ovra-sim-errXXXXXX";
    int errFd = mkstemp(pattern);
    errorFile_ = pattern;
    int out[2];
    if (errFd < 0 || pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> argv = {Binary(), "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        // dup2 clears close-on-exec on the copy, so standard output survives execv while the
        // pipe's own descriptors close.
        dup2(out[1], 1);
        dup2(errFd, 2);
        std::vector<char*> raw;
        for (auto& a : argv) {
            raw.push_back(a.data());
        }
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early gives end of file here; the line
    // stays empty, atoi yields 0 and Running() is false.
    close(out[1]);
    close(errFd);
    // the first line of its output is the port
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(out[0]);
    port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
}

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Reaps the child, which would otherwise remain a zombie.
        waitpid(pid_, &status, 0);
    }
    if (!errorFile_.empty()) {
        std::remove(errorFile_.c_str());
    }
}

std::string SimProcess::Errors() const {
    return ReadWholeFile(errorFile_);
}

namespace {

size_t DropLines(const std::string& errors) {
    static const std::string kLine = "ovra-manager-sim: SIGUSR1: every connection closed";
    size_t count = 0;
    for (size_t at = errors.find(kLine); at != std::string::npos;
         at = errors.find(kLine, at + kLine.size())) {
        ++count;
    }
    return count;
}

} // namespace

bool SimProcess::DropAllClients() {
    if (pid_ <= 0) {
        return false;
    }
    // one line per drop: a drop asked for before this one has already said so
    const size_t before = DropLines(Errors());
    // The count is taken before the signal; taken afterwards, it could already include the new
    // line and the loop would wait in vain.
    kill(pid_, SIGUSR1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DropLines(Errors()) == before) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
