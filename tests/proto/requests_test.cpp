// Every request against its documented layout, byte for byte: code, NUL, fields at their
// offsets, and zero everywhere else.

#include "proto/query_records.h"
#include "proto/requests.h"
#include "support/script_peer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The expected bytes: all zero, then the code, then each field written at its offset.
struct Layout {
    Bytes bytes;
    Layout(size_t size, const char* code) : bytes(size, 0) {
        std::memcpy(bytes.data(), code, std::min<size_t>(size, 4));
    }
    template <typename T>
    Layout& At(size_t offset, T value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    Layout& Text(size_t offset, const char* text) {
        std::memcpy(bytes.data() + offset, text, std::strlen(text));
        return *this;
    }
};

template <size_t N>
Bytes B(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

TEST(Requests, MatchTheirLayouts) {
    WeekSchedule ws{};
    ws.hours[6][23] = kHourDisallowed;
    ws.attendedPriority = kPriorityStop;
    Bytes wsBytes = AsBytes(ws);
    Layout swks(188, "SWKS");
    swks.At(8, 0x0A000001u);
    std::memcpy(swks.bytes.data() + 12, wsBytes.data(), wsBytes.size());

    struct Case {
        const char* what;
        Bytes got;
        Bytes expected;
    } cases[] = {
        {"QMGR", B(BuildQMGR()), Layout(12, "QMGR").At(8, 250).bytes},
        {"LIST", B(BuildLIST()), Layout(4, "LIST").bytes},
        {"LJOB", B(BuildLJOB()), Layout(4, "LJOB").bytes},
        {"GPRG", B(BuildGPRG("shot")), Layout(266, "GPRG").Text(6, "shot").bytes},
        {"GSTA", B(BuildGSTA("shot")), Layout(266, "GSTA").Text(6, "shot").bytes},
        {"GWKS", B(BuildGWKS(7)), Layout(12, "GWKS").At(8, 7u).bytes},
        {"SWKS", B(BuildSWKS(0x0A000001u, ws)), swks.bytes},
        {"GREG", B(BuildGREG(9)), Layout(12, "GREG").At(8, 9u).bytes},
        {"GMGR is five bytes", B(BuildGMGR()), Layout(5, "GMGR").bytes},
        {"GLOG", B(BuildGLOG("shot", 3)),
         Layout(276, "GLOG").Text(6, "shot").At(268, 3).At(272, -1).bytes},
        {"MLOG", B(BuildMLOG(5, 1)), Layout(20, "MLOG").At(8, 5u).At(12, 1).At(16, -1).bytes},
        {"DELE", B(BuildDELE("shot")), Layout(266, "DELE").Text(6, "shot").bytes},
        {"DSRV", B(BuildDSRV("shot", 4)), Layout(272, "DSRV").Text(6, "shot").At(268, 4u).bytes},
        {"UPST state right after the name", B(BuildUPST("shot", kJobInactive)),
         Layout(268, "UPST").Text(6, "shot").At(266, uint16_t{258}).bytes},
        {"UPSV", B(BuildUPSV("shot", 4)), Layout(276, "UPSV").Text(6, "shot").At(268, 4u).bytes},
        {"CHGO", B(BuildCHGO(3)), Layout(12, "CHGO").At(8, 3).bytes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
        const std::string code(c.got.begin(), c.got.begin() + 4);
        EXPECT_EQ(RequestSize(code), static_cast<int>(c.got.size())) << c.what;
    }
    EXPECT_EQ(RequestSize("ABCD"), -1);
}

TEST(Requests, LongNamesKeepTheirNul) {
    const std::string longName(400, 'n');
    const auto glog = BuildGLOG(longName, 0);
    EXPECT_EQ(glog[6 + 258], 'n');
    EXPECT_EQ(glog[6 + 259], 0);
    EXPECT_EQ(glog[268], 0); // lines held not overwritten
}

} // namespace
