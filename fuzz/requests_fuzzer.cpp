// The input is what a client sends the simulator: requests one after another, each read by
// its code's size and decoder as the simulator reads them. Every decoder also meets the input
// as it stands. A request that decodes is built again from its fields and must decode to the
// same fields.

#include "proto/log_lines.h"
#include "proto/requests.h"

#include <cstring>
#include <string_view>

namespace {

// Decodes `bytes`; when that succeeds, builds the request again from its fields and decodes
// that, which must give the same fields.
template <typename Decode, typename Build>
void RoundTrip(std::span<const uint8_t> bytes, Decode decode, Build build) {
    const auto decoded = decode(bytes);
    if (!decoded) {
        return;
    }
    const auto rebuilt = build(*decoded);
    const auto again = decode(rebuilt);
    if (!again || !(*again == *decoded)) {
        __builtin_trap();
    }
}

// What the simulator sends back for a log request: the log after the lines the client holds.
void CheckLogOffset(std::string_view log, int32_t linesHeld) {
    if (OffsetAfterLogReads(log, linesHeld < 0 ? 0 : linesHeld) > log.size()) {
        __builtin_trap();
    }
}

// Every decoder over `bytes`.
void DecodeAll(std::span<const uint8_t> bytes, std::string_view log) {
    DecodeQMGR(bytes);
    DecodeLIST(bytes);
    DecodeLJOB(bytes);
    DecodeGMGR(bytes);
    RoundTrip(bytes, DecodeGPRG, [](const JobRequest& r) { return BuildGPRG(r.job); });
    RoundTrip(bytes, DecodeGSTA, [](const JobRequest& r) { return BuildGSTA(r.job); });
    RoundTrip(bytes, DecodeGWKS, [](const ServerRequest& r) { return BuildGWKS(r.server); });
    RoundTrip(bytes, DecodeGREG, [](const ServerRequest& r) { return BuildGREG(r.server); });
    RoundTrip(bytes, DecodeDELE, [](const JobRequest& r) { return BuildDELE(r.job); });
    RoundTrip(bytes, DecodeDSRV,
              [](const JobServerRequest& r) { return BuildDSRV(r.job, r.server); });
    RoundTrip(bytes, DecodeUPST,
              [](const JobStateRequest& r) { return BuildUPST(r.job, r.state); });
    RoundTrip(bytes, DecodeUPSV,
              [](const JobServerRequest& r) { return BuildUPSV(r.job, r.server); });
    RoundTrip(bytes, DecodeCHGO, [](const OrderRequest& r) { return BuildCHGO(r.count); });
    if (const auto swks = DecodeSWKS(bytes)) {
        const auto again = DecodeSWKS(BuildSWKS(swks->server, swks->schedule));
        if (!again || again->server != swks->server ||
            std::memcmp(&again->schedule, &swks->schedule, sizeof(WeekSchedule)) != 0) {
            __builtin_trap();
        }
    }
    // the client always sends -1 last, so only the other fields come back
    if (const auto glog = DecodeGLOG(bytes)) {
        const auto rebuilt = BuildGLOG(glog->job, glog->linesHeld);
        const auto again = DecodeGLOG(rebuilt);
        if (!again || again->job != glog->job || again->linesHeld != glog->linesHeld) {
            __builtin_trap();
        }
        CheckLogOffset(log, glog->linesHeld);
    }
    if (const auto mlog = DecodeMLOG(bytes)) {
        const auto again = DecodeMLOG(BuildMLOG(mlog->server, mlog->linesHeld));
        if (!again || again->server != mlog->server || again->linesHeld != mlog->linesHeld) {
            __builtin_trap();
        }
        CheckLogOffset(log, mlog->linesHeld);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> all(data, size);
    const std::string_view log(reinterpret_cast<const char*>(data), size);
    DecodeAll(all, log);
    for (size_t at = 0; size - at >= 4;) {
        const std::span<const uint8_t> rest = all.subspan(at);
        const int length =
            RequestSize(std::string_view(reinterpret_cast<const char*>(rest.data()), 4));
        if (length < 0 || rest.size() < static_cast<size_t>(length)) {
            break; // the simulator drops the client, or waits for the rest
        }
        DecodeAll(rest.first(static_cast<size_t>(length)), log);
        at += static_cast<size_t>(length);
    }
    return 0;
}
