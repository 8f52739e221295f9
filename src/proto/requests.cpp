#include "proto/requests.h"

#include "proto/query_records.h"
#include "proto/records.h"

#include <cstring>
#include <type_traits>

namespace {
template <size_t N>
std::array<uint8_t, N> WithCode(const char (&code)[5]) {
    std::array<uint8_t, N> request{};
    std::memcpy(request.data(), code, N < 5 ? N : 5);
    return request;
}

template <size_t N>
void PutName(std::array<uint8_t, N>& request, size_t offset, std::string_view name) {
    SetFieldText(reinterpret_cast<char*>(request.data() + offset), kNameLength, name);
}

// A request that names a job: code, NUL, one zero byte, the name field at 6.
template <size_t N>
std::array<uint8_t, N> WithJob(const char (&code)[5], std::string_view job) {
    auto request = WithCode<N>(code);
    PutName(request, 6, job);
    return request;
}

template <size_t N, typename T>
void Put(std::array<uint8_t, N>& request, size_t offset, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(request.data() + offset, &value, sizeof value);
}
} // namespace

std::array<uint8_t, 12> BuildQMGR() {
    auto request = WithCode<12>("QMGR");
    Put(request, 8, kProtocolVersion);
    return request;
}

std::array<uint8_t, 4> BuildLIST() {
    return WithCode<4>("LIST");
}

std::array<uint8_t, 4> BuildLJOB() {
    return WithCode<4>("LJOB");
}

std::array<uint8_t, 266> BuildGPRG(std::string_view job) {
    return WithJob<266>("GPRG", job);
}

std::array<uint8_t, 266> BuildGSTA(std::string_view job) {
    return WithJob<266>("GSTA", job);
}

std::array<uint8_t, 12> BuildGWKS(uint32_t server) {
    auto request = WithCode<12>("GWKS");
    Put(request, 8, server);
    return request;
}

std::array<uint8_t, 188> BuildSWKS(uint32_t server, const WeekSchedule& schedule) {
    auto request = WithCode<188>("SWKS");
    Put(request, 8, server);
    Put(request, 12, schedule);
    return request;
}

std::array<uint8_t, 12> BuildGREG(uint32_t server) {
    auto request = WithCode<12>("GREG");
    Put(request, 8, server);
    return request;
}

std::array<uint8_t, 5> BuildGMGR() {
    return WithCode<5>("GMGR");
}

std::array<uint8_t, 276> BuildGLOG(std::string_view job, int32_t linesHeld) {
    auto request = WithJob<276>("GLOG", job);
    Put(request, 268, linesHeld);
    Put(request, 272, int32_t{-1});
    return request;
}

std::array<uint8_t, 20> BuildMLOG(uint32_t server, int32_t linesHeld) {
    auto request = WithCode<20>("MLOG");
    Put(request, 8, server);
    Put(request, 12, linesHeld);
    Put(request, 16, int32_t{-1});
    return request;
}

std::array<uint8_t, 266> BuildDELE(std::string_view job) {
    return WithJob<266>("DELE", job);
}

std::array<uint8_t, 272> BuildDSRV(std::string_view job, uint32_t server) {
    auto request = WithJob<272>("DSRV", job);
    Put(request, 268, server);
    return request;
}

std::array<uint8_t, 268> BuildUPST(std::string_view job, uint16_t state) {
    auto request = WithJob<268>("UPST", job);
    Put(request, 266, state); // right after the name, no padding
    return request;
}

std::array<uint8_t, 276> BuildUPSV(std::string_view job, uint32_t server) {
    auto request = WithJob<276>("UPSV", job);
    Put(request, 268, server);
    return request;
}

std::array<uint8_t, 12> BuildCHGO(int32_t count) {
    auto request = WithCode<12>("CHGO");
    Put(request, 8, count);
    return request;
}

int RequestSize(std::string_view code) {
    struct Size {
        std::string_view code;
        int size;
    };
    static constexpr Size kSizes[] = {
        {"QMGR", 12},  {"LIST", 4},   {"LJOB", 4},   {"GPRG", 266}, {"GSTA", 266}, {"GWKS", 12},
        {"SWKS", 188}, {"GREG", 12},  {"GMGR", 5},   {"GLOG", 276}, {"MLOG", 20},  {"DELE", 266},
        {"DSRV", 272}, {"UPST", 268}, {"UPSV", 276}, {"CHGO", 12},
    };
    for (const Size& s : kSizes) {
        if (s.code == code) {
            return s.size;
        }
    }
    return -1;
}
