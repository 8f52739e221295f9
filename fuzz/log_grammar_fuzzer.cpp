// The input is a log file as the cache holds it. It is read line by line the way the log tabs
// read it, and every line is taken both as a job log line and as a server log line.

#include "details/log_grammar.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0; // no stream over nothing
    }
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    DetailRow row;
    ReadLogLines(file, [&](std::string_view line) {
        if (line.size() > kLogLinePiece) {
            __builtin_trap(); // a line is taken in pieces of at most this
        }
        if (JobLogRowInto(line, row) && row.value.size() > kLogTextLimit) {
            __builtin_trap();
        }
        ServerLogRowInto(line, row);
    });
    std::fclose(file);
    return 0;
}
