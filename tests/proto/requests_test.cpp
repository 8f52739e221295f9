// Every request against its documented layout, byte for byte: code, NUL, fields at their
// offsets, and zero everywhere else; and every request decoded back into what it was built
// from, while bytes that are not that request are refused.

#include "proto/query_records.h"
#include "proto/requests.h"
#include "support/script_peer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>

namespace {

// The expected bytes: all zero, then the code, then each field written at its offset.
struct Layout {
    // Full size from the start: At and Text write into it and do not grow it, so offset plus
    // length must stay inside.
    Bytes bytes;
    // Parentheses matter: braces would make a vector of the two values size and 0. At most four
    // bytes of the code are copied, so its NUL comes from the zero fill, and the four-byte
    // requests have none.
    Layout(size_t size, const char* code) : bytes(size, 0) {
        std::memcpy(bytes.data(), code, std::min<size_t>(size, 4));
    }
    // The type of the value decides how many bytes are written: 3 writes the four of an int,
    // uint16_t{258} just two. memcpy takes the machine's byte order and works at offsets that are
    // not aligned, such as 266.
    template <typename T>
    Layout& At(size_t offset, T value) {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    // Leaves out the NUL; the zero fill already provides it.
    Layout& Text(size_t offset, const char* text) {
        std::memcpy(bytes.data() + offset, text, std::strlen(text));
        return *this;
    }
};

// Each builder returns an array of its own size; as Bytes they fit one table and compare with a
// Layout.
template <size_t N>
Bytes B(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

TEST(Requests, MatchTheirLayouts) {
    WeekSchedule ws{};
    // The last hour of the last day, so a schedule cut short or indexed the other way round does
    // not match.
    ws.hours[6][23] = kHourDisallowed;
    ws.attendedPriority = kPriorityStop;
    Bytes wsBytes = AsBytes(ws);
    Layout swks(188, "SWKS");
    // The server stands at 8 and the schedule starts at 12, which leaves it 176 of the 188 bytes.
    // The first and last bytes of 0x0A000001 differ, so a swapped byte order shows.
    swks.At(8, 0x0A000001u);
    std::memcpy(swks.bytes.data() + 12, wsBytes.data(), wsBytes.size());

    // A job name starts at 6 and its field is 260 bytes, so it ends at 266. A 32-bit field after
    // it starts at 268, the next multiple of four, and the two bytes between must be zero. UPST's
    // 16-bit state needs no such gap and sits at 266, making 268 bytes in all.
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
        // RequestSize works from the code alone, so its answer has to agree with what the builder
        // produces.
        EXPECT_EQ(RequestSize(code), static_cast<int>(c.got.size())) << c.what;
    }
    // An unknown code gives -1, which cannot be mistaken for a size.
    EXPECT_EQ(RequestSize("ABCD"), -1);
}

// Of the 400 letters 259 fit: the last is at 264 and the NUL at 265, the final byte of the field.
TEST(Requests, LongNamesKeepTheirNul) {
    const std::string longName(400, 'n');
    const auto glog = BuildGLOG(longName, 0);
    EXPECT_EQ(glog[6 + 258], 'n');
    EXPECT_EQ(glog[6 + 259], 0);
    EXPECT_EQ(glog[268], 0); // lines held not overwritten
}

using Decoded = std::function<bool(std::span<const uint8_t>)>;

// The largest name a field holds, so a decoder that stops short of the field's end shows.
const std::string kFullName(kNameLength - 1, 'f');

TEST(Requests, DecodeToTheFieldsTheyWereBuiltFrom) {
    WeekSchedule ws{};
    ws.hours[2][9] = kHourDisallowed;
    ws.hours[6][23] = kHourNeither;
    ws.unattendedPriority = kPriorityStop;
    // Holds its own copy of the schedule. The result is tested before it is dereferenced, and
    // memcmp then compares the whole schedule, so an hour that changed on the way is found
    // wherever it is.
    const auto sameSchedule = [ws](std::span<const uint8_t> b) {
        const auto r = DecodeSWKS(b);
        return r && r->server == 0x0A000001u && std::memcmp(&r->schedule, &ws, sizeof ws) == 0;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        Decoded same; // decodes, and to these fields
    } cases[] = {
        {"QMGR", B(BuildQMGR()), [](auto b) { return DecodeQMGR(b) == QmgrRequest{250}; }},
        {"LIST", B(BuildLIST()), [](auto b) { return DecodeLIST(b); }},
        {"LJOB", B(BuildLJOB()), [](auto b) { return DecodeLJOB(b); }},
        {"GPRG", B(BuildGPRG("shot 1")),
         [](auto b) { return DecodeGPRG(b) == JobRequest{"shot 1"}; }},
        {"GSTA, a name filling its field", B(BuildGSTA(kFullName)),
         [](auto b) { return DecodeGSTA(b) == JobRequest{kFullName}; }},
        {"GWKS", B(BuildGWKS(0xFFFFFFFFu)),
         [](auto b) { return DecodeGWKS(b) == ServerRequest{0xFFFFFFFFu}; }},
        {"SWKS", B(BuildSWKS(0x0A000001u, ws)), sameSchedule},
        {"GREG", B(BuildGREG(0x0A000002u)),
         [](auto b) { return DecodeGREG(b) == ServerRequest{0x0A000002u}; }},
        {"GMGR", B(BuildGMGR()), [](auto b) { return DecodeGMGR(b); }},
        {"GLOG", B(BuildGLOG("shot", 123456)),
         [](auto b) {
             // The -1 is not an argument of BuildGLOG: the builder puts it in the last field, and
             // the decoder must hand it back.
             return DecodeGLOG(b) == JobLogRequest{"shot", 123456, -1};
         }},
        {"GLOG, a name filling its field", B(BuildGLOG(kFullName, 1)),
         [](auto b) {
             // With 259 letters the name's NUL is the last byte of its field, and the number
             // behind it must still read as 1.
             return DecodeGLOG(b) == JobLogRequest{kFullName, 1, -1};
         }},
        {"MLOG", B(BuildMLOG(5, 9)),
         [](auto b) {
             return DecodeMLOG(b) == ServerLogRequest{5, 9, -1};
         }},
        {"DELE, an empty name", B(BuildDELE("")),
         [](auto b) { return DecodeDELE(b) == JobRequest{""}; }},
        {"DSRV", B(BuildDSRV("shot", 4)),
         [](auto b) {
             return DecodeDSRV(b) == JobServerRequest{"shot", 4};
         }},
        {"UPST", B(BuildUPST(kFullName, kJobInactive)),
         [](auto b) {
             // The tightest layout: the name's NUL is at 265 and the state begins at 266, so being
             // one byte off spoils one or the other.
             return DecodeUPST(b) == JobStateRequest{kFullName, kJobInactive};
         }},
        {"UPSV", B(BuildUPSV("shot", 0x0A000003u)),
         [](auto b) {
             return DecodeUPSV(b) == JobServerRequest{"shot", 0x0A000003u};
         }},
        {"CHGO", B(BuildCHGO(1'000'000)),
         [](auto b) { return DecodeCHGO(b) == OrderRequest{1'000'000}; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.same(c.bytes)) << c.what;
        // a stream holds the next request right behind this one
        Bytes followed = c.bytes;
        // A decoder may ask for at least its own size, not for exactly that size, and must take
        // nothing from the bytes behind it.
        followed.insert(followed.end(), {'L', 'I', 'S', 'T'});
        EXPECT_TRUE(c.same(followed)) << c.what << " followed by another request";
    }
}

TEST(Requests, DecodersRefuseWhatIsNotTheirRequest) {
    // The decoders return different types; this wraps each one as a Decoded that tells only
    // whether it accepted. The explicit cast is needed because an optional does not turn into a
    // bool return value by itself.
    auto accepts = [](auto decode) -> Decoded {
        return [decode](std::span<const uint8_t> b) { return static_cast<bool>(decode(b)); };
    };
    struct Case {
        const char* code;
        Bytes bytes;
        Decoded decodes;
        // True for requests with a name field at offset 6; only those get the check for a name
        // without an end.
        bool namesJob;
    } cases[] = {
        {"QMGR", B(BuildQMGR()), accepts(DecodeQMGR), false},
        {"LIST", B(BuildLIST()), accepts(DecodeLIST), false},
        {"LJOB", B(BuildLJOB()), accepts(DecodeLJOB), false},
        {"GPRG", B(BuildGPRG("shot")), accepts(DecodeGPRG), true},
        {"GSTA", B(BuildGSTA("shot")), accepts(DecodeGSTA), true},
        {"GWKS", B(BuildGWKS(1)), accepts(DecodeGWKS), false},
        {"SWKS", B(BuildSWKS(1, WeekSchedule{})), accepts(DecodeSWKS), false},
        {"GREG", B(BuildGREG(1)), accepts(DecodeGREG), false},
        {"GMGR", B(BuildGMGR()), accepts(DecodeGMGR), false},
        {"GLOG", B(BuildGLOG("shot", 0)), accepts(DecodeGLOG), true},
        {"MLOG", B(BuildMLOG(1, 0)), accepts(DecodeMLOG), false},
        {"DELE", B(BuildDELE("shot")), accepts(DecodeDELE), true},
        {"DSRV", B(BuildDSRV("shot", 1)), accepts(DecodeDSRV), true},
        {"UPST", B(BuildUPST("shot", kJobActive)), accepts(DecodeUPST), true},
        {"UPSV", B(BuildUPSV("shot", 1)), accepts(DecodeUPSV), true},
        {"CHGO", B(BuildCHGO(0)), accepts(DecodeCHGO), false},
    };
    for (const Case& c : cases) {
        // The unchanged bytes must pass first, or the refusals below would prove nothing.
        ASSERT_TRUE(c.decodes(c.bytes)) << c.code;

        // For LIST and LJOB this cuts into the code itself, leaving three bytes.
        const Bytes shortByOne(c.bytes.begin(), c.bytes.end() - 1);
        EXPECT_FALSE(c.decodes(shortByOne)) << c.code << " one byte short";

        Bytes otherCode = c.bytes;
        // Only the last letter changes, and no code in the table ends in Z, so a decoder has to
        // compare all four.
        otherCode[3] = 'Z';
        EXPECT_FALSE(c.decodes(otherCode)) << c.code << " as ...Z";

        // LIST and LJOB are just their four letters, with no byte 4 to change.
        if (c.bytes.size() > 4) {
            Bytes noNul = c.bytes;
            noNul[4] = ' ';
            EXPECT_FALSE(c.decodes(noNul)) << c.code << " without the NUL after the code";
        }
        if (c.namesJob) {
            Bytes unended = c.bytes;
            // Fills bytes 6 to 265, the whole field. In a GLOG the zeros at 266 and 267 would end
            // a plain string search, so the decoder must look for the NUL inside the field only;
            // in a GPRG the request ends right there.
            std::fill(unended.begin() + 6, unended.begin() + 6 + kNameLength, 'n');
            EXPECT_FALSE(c.decodes(unended)) << c.code << " with a name of 260 letters";
        }
    }
}

} // namespace
