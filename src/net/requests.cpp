/*
 * Each request is a zero-filled array returned by value: WithCode writes the code, then Put copies
 * any fields over it in host byte order.
 */
#include "requests.h"

#include "records.h"

#include <cstring>

namespace {
template <size_t N>
std::array<uint8_t, N> WithCode(const char (&code)[5]) {
    std::array<uint8_t, N> request{};
    // With N = 12 this copies five bytes, NUL included; with N = 4 it stops after the letters,
    // staying inside the array.
    std::memcpy(request.data(), code, N < 5 ? N : 5);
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
    // The constant's type decides how many bytes are written from offset 8; bytes 5 to 7 stay
    // zero.
    Put(request, 8, kProtocolVersion);
    return request;
}

std::array<uint8_t, 4> BuildLIST() { return WithCode<4>("LIST"); }

std::array<uint8_t, 4> BuildLJOB() { return WithCode<4>("LJOB"); }
