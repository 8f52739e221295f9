// The transport against a scripted peer on loopback: exact receives, every way a connection
// can fail, and the object surviving its own destruction from inside the error handler.

#include "platform/zedoz/zedoz.h"
#include "support/script_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs a TCPcomm against a ScriptPeer and checks the bytes received, the return values and the
// errors passed to the handler. The fixture creates and initializes the transport and collects
// errors in reports. A typical test scripts and starts the peer, aims info at its port with
// Target, connects, exchanges bytes, and asks the peer through Finish whether its side went as
// scripted. The same info goes into each call, since it holds both the address to reach and the
// handle of the open connection.
struct Report {
    int code;
    // A copy, so the text can be checked after the handler's const char* is gone.
    std::string text;
};

class ZedozTest : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the test body but not TearDown, which therefore has to cope with
    // a null comm.
    void SetUp() override {
        zedoz::SetTimeoutScaleForTesting(0.05); // a 20 s time-out takes a second
        comm = zedozCreate(1);
        ASSERT_NE(comm, nullptr);
        comm->SetOption(1);
        comm->RegisterErrorHandler([this](int code, const char* text) {
            reports.push_back({code, text});
        });
        ASSERT_NE(comm->Initialize(0), 0);
        ResetConnectionInfo(info);
    }
    // comm is null if creation failed or if a test's handler has already destroyed the object. The
    // time-out scale belongs to no object, so it is put back for whatever test runs next in this
    // process.
    void TearDown() override {
        if (comm != nullptr) {
            comm->Disconnect(&info);
            zedozDestroy(comm);
        }
        zedoz::SetTimeoutScaleForTesting(1.0);
    }
    // Call before Connect. snprintf cuts a name that is too long and still ends it with a NUL.
    void Target(const char* host, uint16_t port) {
        std::snprintf(info.host, sizeof info.host, "%s", host);
        info.port = port;
    }

    TCPcomm* comm = nullptr;
    ConnectionInfo info{};
    std::vector<Report> reports;
};

TEST_F(ZedozTest, SendsRawBytesAndReceivesExactLengthsAcrossPieces) {
    zedoz::SetTimeoutScaleForTesting(1.0); // the pieces trickle in: no time-out is tested here
    ScriptPeer peer;
    Bytes reply;
    for (int i = 0; i < 1000; ++i) {
        // The cast keeps the low byte: i = 37 gives 259, stored as 3. The pattern repeats only
        // after 256 bytes, so a lost or doubled piece of 37 shifts what follows and shows in the
        // comparison.
        reply.push_back(static_cast<uint8_t>(i * 7));
    }
    peer.Expect("HELLO").ReplyInPieces(reply, 37);
    peer.Start();
    Target("127.0.0.1", peer.Port());
    ASSERT_EQ(comm->Connect(&info), 0);
    EXPECT_GE(info.handle, 0);
    ASSERT_EQ(comm->Send(&info, "HELLO", 5, 5.0f), 0);
    // Odd sizes that straddle the peer's pieces and the transport's own buffer.
    std::vector<uint8_t> got(1000);
    // 3 + 500 + 497 = 1000. The second receive ends at byte 503, inside the fourteenth piece,
    // which covers bytes 481 to 517.
    ASSERT_EQ(comm->Receive(&info, got.data(), 3, 5.0f), 0);
    ASSERT_EQ(comm->Receive(&info, got.data() + 3, 500, 5.0f), 0);
    ASSERT_EQ(comm->Receive(&info, got.data() + 503, 497, 5.0f), 0);
    EXPECT_EQ(got, reply);
    comm->Disconnect(&info);
    EXPECT_EQ(info.handle, -1);
    EXPECT_TRUE(peer.Finish().empty());
    EXPECT_TRUE(reports.empty());
}

// Records read where they arrived: the bytes as sent, on a multiple of four even after a
// receive of an odd length, across the peer's pieces, the buffer's end and past its size.
TEST_F(ZedozTest, ReceivesInPlaceAlignedAcrossTheBuffer) {
    zedoz::SetTimeoutScaleForTesting(1.0);
    ScriptPeer peer;
    Bytes reply;
    for (int i = 0; i < 900'000; ++i) {
        // i * 13 alone would repeat every 256 bytes; the i / 251 term makes byte i and byte i +
        // 256 differ, so data read from the wrong part of the buffer is noticed.
        reply.push_back(static_cast<uint8_t>(i * 13 + i / 251));
    }
    peer.Expect("HELLO").ReplyInPieces(reply, 70'001);
    peer.Start();
    Target("127.0.0.1", peer.Port());
    ASSERT_EQ(comm->Connect(&info), 0);
    ASSERT_EQ(comm->Send(&info, "HELLO", 5, 5.0f), 0);
    // Offset in the reply of the next byte to receive. Both lambdas advance it, and failures print
    // it.
    size_t at = 0;
    // The bytes are compared before the next receive, so nothing here relies on the pointer
    // staying good after that. An ASSERT that fails leaves only this lambda, with `at` not
    // advanced.
    auto inPlace = [&](size_t n) {
        const void* data = nullptr;
        ASSERT_EQ(comm->ReceiveInPlace(&info, n, 5.0f, &data), 0) << at;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % TCPcomm::kInPlaceAlignment, 0u) << at;
        EXPECT_TRUE(std::equal(reply.begin() + static_cast<std::ptrdiff_t>(at),
                               reply.begin() + static_cast<std::ptrdiff_t>(at + n),
                               static_cast<const uint8_t*>(data)))
            << at;
        at += n;
    };
    auto copied = [&](size_t n) {
        std::vector<uint8_t> got(n);
        ASSERT_EQ(comm->Receive(&info, got.data(), static_cast<int>(n), 5.0f), 0);
        EXPECT_TRUE(
            std::equal(got.begin(), got.end(), reply.begin() + static_cast<std::ptrdiff_t>(at)))
            << at;
        at += n;
    };
    copied(3); // off the alignment
    inPlace(1480);
    for (int i = 0; i < 120; ++i) {
        inPlace(4);
        inPlace(1480);
        // Lengths run from 0 to 3840 in steps of 640. Every seventh round asks for 0 bytes, which
        // must succeed too.
        inPlace(16 * static_cast<size_t>(i % 7) * 40);
    }
    inPlace(300'000); // more than the buffer holds
    copied(1);
    inPlace(16);
    // All but the last four bytes: 708,060 have been taken by now, so this copies 191,936 in one
    // receive.
    copied(reply.size() - at - 4);
    inPlace(4);
    EXPECT_EQ(at, reply.size());
    EXPECT_TRUE(peer.Finish().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ZedozTest, ConnectsByHostNameTryingEachAddress) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
        ScriptPeer peer;
        peer.ReplyInt32(1);
        peer.Start();
        Target(host, peer.Port());
        ASSERT_EQ(comm->Connect(&info), 0) << host;
        int32_t greeting = 0;
        ASSERT_EQ(comm->Receive(&info, &greeting, 4, 5.0f), 0);
        EXPECT_EQ(greeting, 1);
        comm->Disconnect(&info);
        EXPECT_TRUE(peer.Finish().empty());
    }
}

TEST_F(ZedozTest, ConnectFailuresAreReportedWithNameAndPort) {
    const uint16_t dead = DeadPort();
    struct Case {
        const char* host;
        uint16_t port;
        std::vector<std::string> words;
    } cases[] = {
        {"127.0.0.1", dead, {"\"127.0.0.1\"", std::to_string(dead), "Connection refused"}},
        {"no-such-manager.invalid",
         1711,
         {"Cannot find the manager \"no-such-manager.invalid\" (port 1711): "}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count of one below means this Connect reported
        // exactly once.
        reports.clear();
        Target(c.host, c.port);
        EXPECT_NE(comm->Connect(&info), 0) << c.host;
        EXPECT_EQ(info.handle, -1);
        ASSERT_EQ(reports.size(), 1u) << c.host;
        EXPECT_EQ(reports[0].code, 0);
        // Only the steady parts of the message are looked for; the resolver's own wording after
        // "(port 1711): " differs between systems.
        for (const auto& w : c.words) {
            EXPECT_NE(reports[0].text.find(w), std::string::npos) << reports[0].text;
        }
    }
}

TEST_F(ZedozTest, ReceiveFailuresAreReportedAndBounded) {
    struct Case {
        const char* name;
        // True keeps the connection open but silent, so the time-out ends the receive; false
        // closes it, so the end of the stream does.
        bool stall;
        const char* words;
    } cases[] = {
        {"peer closes mid-record", false, "the manager closed the connection"},
        {"peer stops sending", true, "timed out after 20 s waiting for the manager"},
    };
    for (const Case& c : cases) {
        reports.clear();
        ScriptPeer peer;
        // 100 bytes of the 272 asked for, so both cases fail in the middle of a record.
        peer.Reply(Bytes(100, 0xAB));
        if (c.stall) {
            peer.Stall();
        } else {
            peer.Close();
        }
        peer.Start();
        Target("127.0.0.1", peer.Port());
        ASSERT_EQ(comm->Connect(&info), 0);
        // copied out, and left in place
        std::vector<uint8_t> record(272);
        // The wait is scaled to one second, yet the message must name the 20 s the caller asked
        // for.
        EXPECT_NE(comm->Receive(&info, record.data(), 272, 20.0f), 0) << c.name;
        const void* data = nullptr;
        EXPECT_NE(comm->ReceiveInPlace(&info, 272, 20.0f, &data), 0) << c.name;
        // One report from each of the two receives: the second must fail and report by itself on a
        // connection that has already failed.
        ASSERT_EQ(reports.size(), 2u) << c.name;
        for (const Report& r : reports) {
            EXPECT_EQ(r.code, 0);
            EXPECT_NE(r.text.find(c.words), std::string::npos) << r.text;
            EXPECT_NE(r.text.find("\"127.0.0.1\""), std::string::npos);
        }
        comm->Disconnect(&info);
        EXPECT_TRUE(peer.Finish().empty());
    }
}

// info is as SetUp left it, with no Connect before the Send. The failure must reach the handler as
// well as the return value.
TEST_F(ZedozTest, SendWithoutConnectionFails) {
    EXPECT_NE(comm->Send(&info, "LIST", 4, 5.0f), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 0);
}

TEST_F(ZedozTest, HandlerMayDestroyTheObjectFromInsideItsOwnCall) {
    ScriptPeer peer;
    peer.Close();
    peer.Start();
    Target("127.0.0.1", peer.Port());
    ASSERT_EQ(comm->Connect(&info), 0);
    // The handler nulls comm so that TearDown does not destroy the object again; this copy keeps
    // the pointer for the call below.
    TCPcomm* self = comm;
    // What the session does on an error: disconnect and destroy, from inside the handler.
    comm->RegisterErrorHandler([&](int, const char*) {
        self->Disconnect(&info);
        zedozDestroy(self);
        // Runs after zedozDestroy and still reads the lambda's captures, so the transport has to
        // keep the handler alive until its call returns, even though the object is gone.
        comm = nullptr;
    });
    int32_t greeting = 0;
    // The peer has closed, so this receive fails and calls the handler. On the way back it may not
    // touch a member, and it still has to return the failure.
    EXPECT_NE(self->Receive(&info, &greeting, 4, 5.0f), 0); // ASan watches this return path
    EXPECT_EQ(comm, nullptr);
    EXPECT_EQ(info.handle, -1);
    EXPECT_TRUE(peer.Finish().empty());
}

// An unknown kind gives null, not a default transport. An object that was never initialized can
// still be destroyed.
TEST(ZedozCreate, OnlyKindOneIsTcp) {
    EXPECT_EQ(zedozCreate(2), nullptr);
    TCPcomm* comm = zedozCreate(1);
    EXPECT_NE(comm, nullptr);
    zedozDestroy(comm);
}

} // namespace
