// Writes the seed corpus of every fuzz target: a few small inputs each, an ordinary one and
// some at the edges, built from the records themselves so that they keep to the layouts.
//
//   fuzz_seed_corpus FOLDER    (the repository's fuzz/corpus)

#include "monitor/status_file.h"
#include "proto/query_records.h"
#include "proto/requests.h"
#include "scratch_dir.h"
#include "session_under_test.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace {

// Set by main before the first seed function runs; Write puts each target's folder under it.
std::filesystem::path g_root;

// A file of the same name is replaced, so the program can run again over an old corpus, but a seed
// that has been renamed leaves its old file behind. A file that cannot be written ends the program
// with status 1, so a corpus with a gap does not pass for a finished one.
void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path folder = g_root / target;
    std::filesystem::create_directories(folder);
    if (!WriteFile(folder / name, bytes)) {
        std::perror((folder / name).c_str());
        std::exit(1);
    }
}
// Takes the string by its length, so a NUL inside it is kept and no terminator is added to the
// file.
void Write(const std::string& target, const std::string& name, const std::string& text) {
    Write(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}
template <size_t N>
std::vector<uint8_t> Vec(const std::array<uint8_t, N>& a) {
    return std::vector<uint8_t>(a.begin(), a.end());
}
// Works on its own copy, so the caller can still use the full stream. The min keeps resize from
// padding with zeros when n is past the end.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(std::min(n, bytes.size()));
    return bytes;
}

// The third field of a SYSTEMTIME is the day of the week; it stays 0 whatever the date, so these
// times must not be relied on for a weekday.
SYSTEMTIME At(uint16_t year, uint16_t month, uint16_t day, uint16_t hour) {
    return SYSTEMTIME{year, month, 0, day, hour, 0, 0, 0};
}

// An ordinary job: frames 1 to 100, a submitter and two outputs in the text area.
JobRecord Job(const char* name, int32_t entries) {
    JobRecord j{};
    j.tag = kProtocolVersion;
    SetFieldText(j.name, name);
    j.state = kJobActive;
    j.flags = kJobFlagRenderSceneOutput;
    j.firstFrame = 1;
    j.lastFrame = 100;
    j.everyNth = 1;
    // This is just the number the record claims. A caller that builds a queue must append that
    // many JobServerEntry records itself, or the reader takes the bytes that follow for entries.
    j.serverCount = entries;
    j.submitted = At(2026, 3, 1, 9);
    j.started = At(2026, 3, 1, 10);
    j.width = 640;
    j.height = 480;
    j.pixelAspect = 1.0f;
    j.gammaCorrection = 1;
    j.inputGamma = 2.2f;
    j.outputGamma = 2.2f;
    j.objects = 12;
    j.faces = 3400;
    j.lights = 2;
    j.renderOptions = 0x4 | 0x100;
    j.jobId = 7;
    // Offsets count from the start of textArea. "operator7" and its NUL fill bytes 0 to 9, so the
    // outputs begin at 10. "a.tga" with its NUL takes 10 to 15, byte 16 stays zero, and its gamma
    // lies in 17 to 20. "b.rla" starts at 21, and by the same spacing its gamma is at 28 to 31,
    // which j{} left at zero. A longer name moves everything after it.
    j.submitterOffset = 0;
    std::memcpy(j.textArea, "operator7", 10);
    j.outputsOffset = 10;
    const float gamma = 2.2f;
    std::memcpy(j.textArea + 10, "a.tga", 6);
    std::memcpy(j.textArea + 17, &gamma, 4);
    std::memcpy(j.textArea + 21, "b.rla", 6); // gamma 0: correction disabled
    return j;
}

// Sizes are in bytes, written as megabytes shifted by 20: 64u << 20 is 67108864. The largest,
// 2047u << 20, is 2146435072 and still below the limit of a signed 32-bit number.
SystemBlock Machine() {
    SystemBlock s{};
    s.totalPhysical = 64u << 20;
    s.availablePhysical = 20u << 20;
    s.totalPageFile = 128u << 20;
    s.availablePageFile = 100u << 20;
    s.totalVirtual = 2047u << 20;
    s.availableVirtual = 2000u << 20;
    s.processorArchitecture = 0;
    s.processorCount = 2;
    s.processorLevel = 6;
    s.majorVersion = 4;
    s.minorVersion = 0;
    s.buildNumber = 1381;
    s.platformId = 2;
    SetFieldText(s.osExtra, "Service Pack 3");
    SetFieldText(s.userName, "render");
    SetFieldText(s.tempDirectory, "C:\\TEMP");
    return s;
}

// Each stream follows the order in which the load reads it: greeting, read-only answer, server
// count and servers, then job count and jobs, each job directly followed by its entries.
void QueueLoad() {
    Write("queue_load", "empty", ManagerStream().Int32(1).Int32(0).Int32(0).Int32(0).bytes);
    Write("queue_load", "refused", ManagerStream().Int32(0).bytes);
    // names whose folded order differs from their byte order, an unlisted server, a dropped
    // record, a job without entries
    JobRecord dropped = Job("dropped", 5);
    // The tag is checked before the entries are read, so a dropped record has none after it
    // although it claims 5. The next job must therefore follow at once in the stream; five entries
    // here would be read as job records.
    dropped.tag = 249;
    ManagerStream farm;
    farm.Int32(1).Int32(0).Int32(3);
    farm.Raw(Server("zeta", 2)).Raw(Server("Alpha", 1)).Raw(Server("_x", 3));
    farm.Int32(3).Raw(Job("shot", 2));
    // Server 77 is not in the server list, so it has no name to compare and stays first, where it
    // arrived. Server 2, zeta, goes after it. Alpha is not listed by the job and is inserted
    // before zeta, which gives 77, 1, 2, with _x then placed by its own name.
    farm.Raw(JobServerEntry{77, kFailedRendering, 0, 0})
        .Raw(JobServerEntry{2, kAssignedActive, 0, 0});
    farm.Raw(dropped).Raw(Job("none", 0));
    Write("queue_load", "farm", farm.bytes);
    ManagerStream readOnly;
    readOnly.Int32(1).Int32(1).Int32(1).Raw(Server("solo", 9));
    readOnly.Int32(1).Raw(Job("only", 1)).Raw(JobServerEntry{9, kAssignedIdle, 0, 0});
    Write("queue_load", "read_only", readOnly.bytes);
}

void JobProgressSeeds() {
    auto progress = [](int32_t frames, SYSTEMTIME at) {
        JobProgress p{};
        p.framesProcessed = frames;
        p.progressTime = at;
        return p;
    };
    // record, the three servers' states (as offsets from 10), the replies
    ManagerStream working;
    // The state bytes 1, 0 and 6 stand for states 11, 10 and 16; 16 is also the state the queue
    // load gives a server the job does not list.
    working.Raw(Job("shot", 0)).Raw(uint8_t{1}).Raw(uint8_t{0}).Raw(uint8_t{6});
    // Half of the 100 frames are done 24 hours after the job's start time.
    working.Raw(progress(50, At(2026, 3, 2, 10))).Raw(progress(50, At(2026, 3, 2, 10)));
    Write("job_progress", "working", working.bytes);

    // every frame of the int range, one done, a progress time in year 65535
    JobRecord wide = Job("wide", 0);
    // From the lowest to the highest int there are 4294967296 frames, one more than 32 bits can
    // count, so a frame count or a difference taken in int overflows.
    wide.firstFrame = std::numeric_limits<int32_t>::min();
    wide.lastFrame = std::numeric_limits<int32_t>::max();
    ManagerStream hostile;
    hostile.Raw(wide).Raw(uint8_t{1}).Raw(uint8_t{1}).Raw(uint8_t{1});
    hostile.Raw(progress(1, At(65535, 12, 31, 23))).Raw(progress(1, At(65535, 12, 31, 23)));
    Write("job_progress", "hostile", hostile.bytes);

    JobRecord done = Job("done", 0);
    done.state = kJobComplete;
    done.finished = At(2026, 3, 3, 8);
    ManagerStream complete;
    complete.Raw(done).Raw(uint8_t{6}).Raw(uint8_t{6}).Raw(uint8_t{6});
    complete.Raw(progress(100, {}));
    Write("job_progress", "complete", complete.bytes);
    // Keeps the whole record and the three state bytes, and ends 40 bytes into the replies.
    Write("job_progress", "cut", Cut(working.bytes, sizeof(JobRecord) + 3 + 40));
}

void JobStatsSeeds() {
    auto stat = [](uint32_t id, double seconds, int32_t frames) {
        ServerJobStats s{};
        s.serverId = id;
        s.renderSeconds = seconds;
        s.frames = frames;
        return s;
    };
    // The first two servers took 10 and 40 seconds a frame. The third has time but no frames, so
    // an average for it would divide by zero.
    Write("job_stats", "three",
          ManagerStream()
              .Int32(3)
              .Raw(stat(1, 100, 10))
              .Raw(stat(2, 400, 10))
              .Raw(stat(3, 50, 0))
              .bytes);
    Write("job_stats", "none", ManagerStream().Int32(0).bytes);
    // Server 99 is in neither of the other seeds. The NaN compares false with every number, itself
    // included, which upsets sorting and searches for a maximum; the last record has a huge
    // negative time and a negative frame count.
    Write("job_stats", "odd",
          ManagerStream()
              .Int32(3)
              .Raw(stat(99, 1, 1))
              .Raw(stat(1, std::numeric_limits<double>::quiet_NaN(), 3))
              .Raw(stat(2, -1e308, -1))
              .bytes);
    Write("job_stats", "negative", ManagerStream().Int32(-1).bytes);
}

void WeekScheduleSeeds() {
    WeekSchedule office{};
    for (int day = 0; day < kDaysPerWeek; ++day) {
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            // Hour 17 is already outside, so 8 hours on each of 5 days are allowed, 40 in the
            // week.
            const bool work = day >= 1 && day <= 5 && hour >= 9 && hour < 17;
            office.hours[day][hour] = work ? kHourAllowed : kHourDisallowed;
        }
    }
    office.attendedPriority = kPriorityLow;
    office.unattendedPriority = kPriorityHigh;
    Write("week_schedule", "office", ManagerStream().Raw(office).Int32(1).bytes);
    WeekSchedule odd{};
    std::memset(odd.hours, 5, sizeof odd.hours);
    odd.attendedPriority = 7;
    odd.unattendedPriority = -1;
    Write("week_schedule", "unknown_values", ManagerStream().Raw(odd).Int32(0).bytes);
    Write("week_schedule", "cut", Cut(ManagerStream().Raw(office).bytes, 100));
}

void ServerInfoSeeds() {
    ServerSystemInfo info{};
    info.system = Machine();
    Write("server_info", "machine", ManagerStream().Raw(info).bytes);
    ServerSystemInfo full{};
    // Leaves no zero byte in the record, so text fields have no terminator and must be read by
    // their size; the numbers are filled with the same byte.
    std::memset(&full, 'A', sizeof full);
    Write("server_info", "no_nul", ManagerStream().Raw(full).bytes);
    Write("server_info", "cut", Cut(ManagerStream().Raw(info).bytes, 500));
}

void ManagerInfoSeeds() {
    ManagerInfo info{};
    info.versionTimes100 = 250;
    info.bootTime = At(2026, 3, 1, 6);
    info.system = Machine();
    info.servers = 3;
    info.jobs = 1;
    info.jobsServiced = 12;
    info.tcpRequests = 4000;
    info.udpRequests = 90000;
    Write("manager_info", "manager", ManagerStream().Raw(info).bytes);
    ManagerInfo odd = info;
    // Every field is out of range: month 13, weekday 9, day 0, hour 25, minute and second 61,
    // millisecond 1000, and a year beyond the 30827 that SYSTEMTIME allows. Formatting such a time
    // has to cope with a failed conversion.
    odd.bootTime = SYSTEMTIME{65535, 13, 9, 0, 25, 61, 61, 1000};
    odd.versionTimes100 = std::numeric_limits<int32_t>::min();
    Write("manager_info", "impossible_time", ManagerStream().Raw(odd).bytes);
    Write("manager_info", "cut", Cut(ManagerStream().Raw(info).bytes, 300));
}

// A reply is a 32-bit byte count and then the text without a NUL. A reply with no text is
// therefore the same as a bare Int32(0), which the seeds below use.
std::vector<uint8_t> LogReply(const std::string& text) {
    ManagerStream s;
    s.Int32(static_cast<int32_t>(text.size()));
    s.Bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return s.bytes;
}

// Line ends are mixed on purpose of the format: some are CR LF, some LF alone, and both have to
// give the same kind of line. The log transfer, log grammar and report seeds share this text.
const std::string kJobLog = "INI 2026/03/01 10:00:00 Job initialized\r\n"
                            "INF 2026/03/01 10:00:01 Frames 1 to 100\n"
                            "PRG 2026/03/01 10:01:00 SR:alpha FR:1 TM:83000 PH:512\r\n"
                            "ERR 2026/03/01 10:02:00 FR:2 SR:Beta ER:Out of memory\n";
const std::string kServerLog = "2026/03/01 10:00:00 INF  Render server started\n"
                               "2026/03/01 10:00:05 ERR  Cannot reach the manager\n"
                               "   continued on this line\n"
                               "2026/03/01 10:00:09 DBG  Heartbeat\n";

void LogTransferSeeds() {
    // The size() + 1 takes in the terminator of c_str(), which marks where the job name ends and
    // the server number begins. Three log replies and one more number follow in each seed.
    auto input = [](const std::string& job, uint32_t server) {
        ManagerStream s;
        s.Bytes(std::span(reinterpret_cast<const uint8_t*>(job.c_str()), job.size() + 1));
        s.Raw(server);
        return s;
    };
    ManagerStream shot = input("shot", 0x0A00000B);
    shot.Bytes(LogReply(kJobLog)).Bytes(LogReply("PRG 2026/03/01 10:03:00 SR:gamma FR:3\n"));
    shot.Bytes(LogReply(kServerLog)).Int32(1);
    Write("log_transfer", "shot", shot.bytes);

    ManagerStream escape = input("../escape", 1);
    escape.Bytes(LogReply(std::string(600, 'x') + "\nINF 2026/03/01 10:00:00 short\n"));
    escape.Int32(0).Int32(0).Int32(0);
    Write("log_transfer", "escape", escape.bytes);

    ManagerStream nameless = input("", 0);
    nameless.Int32(0).Int32(0).Int32(0).Int32(1);
    Write("log_transfer", "nameless", nameless.bytes);

    // a job named as the server's file would be
    ManagerStream collision = input("10.0.0.11", 0x0A00000B);
    collision.Bytes(LogReply(kJobLog)).Int32(0).Bytes(LogReply(kServerLog)).Int32(1);
    Write("log_transfer", "collision", collision.bytes);
}

void SettingsSeeds() {
    Write("settings", "saved",
          "[Vantar]\nVersion=250\n\n[Defaults]\nRect=0010 0020 0810 0620\nTool Bar=YES\n"
          "Status Bar=YES\nSplit Bar=240\nMinimize=NO\nMaximize=NO\nTarget Position=AFTER\n"
          "Auto Connect=NO\nAuto Refresh=YES\nConfirm Activation=YES\nConfirm Deletion=YES\n"
          "Refresh Rate=5\n\n[Manager List]\nManager1=alpha\nManager2=Beta\n"
          "Last Connection=alpha\n\n[Connection]\nManager Port=1710\n\n"
          "[Report Generation]\nHeader Type=0\nDelimiter=1\nDefault path=/tmp/report.txt\n"
          "Use Quotes=YES\n");
    // Holds numbers past their types, such as 2147483648, one above the highest int, and port
    // 70000, above 65535. It also has sections and keys repeated in another case, a header without
    // its closing bracket, a line with no key and one with no equals sign.
    Write("settings", "hostile",
          "[defaults]\r\nRect=-99999999999999999999\r\nSplit Bar=99999999999\r\n"
          "[DEFAULTS]\r\nrect=0000 0000 99999 99999\r\nRefresh Rate=-5\r\n[Manager List\r\n"
          "Manager1=\r\n[ Manager List ]\r\nManager1=  spaced  \r\nManager2=spa\r\n"
          "=no key\r\nManager3\r\n[Connection]\r\nManager Port=70000\r\n"
          "[Report Generation]\r\nDelimiter=2147483648\r\nUse Quotes=\r\n");
    Write("settings", "empty", std::string());
}

void LogGrammarSeeds() {
    // The WRN line carries PRG in its message, so a search for PRG anywhere in a line would
    // wrongly take it for progress. The frame number after it does not fit in 32 bits.
    Write("log_grammar", "job_log",
          kJobLog + "WRN 2026/03/01 10:04:00 PRG SR:alpha FR:9\n"
                    "PRG 2026/03/01 10:05:00 TM:-5 FR:99999999999999999\n");
    // The text stops without a line end, so the last line is ended by the end of the file alone.
    Write("log_grammar", "server_log", kServerLog + "- continued\n2026/03/01 10:00:10 XXX  hidden");
    Write("log_grammar", "long_lines",
          std::string(600, 'P') + "\r\n" + std::string(254, 'x') + "\r\n" + "PRG" +
              std::string(300, ' ') + "SR:");
}

void ReportSeeds() {
    const std::string log = kJobLog + "PRG 2026/03/01 10:05:00 FR:2 SR:Alpha TM:90000 PH:640\n"
                                      "PRG 2026/03/01 10:06:00 SR:alpha FR:3\n"
                                      "PRG 2026/03/01 10:07:00 TM:5 PH:6";
    // `record` must be true exactly when the choice has bit 32, or the target reads the start of
    // the log as a job record. Bit 1 is the header type, bits 2 and 4 the delimiter, 8 the quotes
    // and 16 the filter on "alpha". So 6 | 32 gives delimiter (38 >> 1) & 3 = 3, outside the
    // choices, and 1 | 4 gives header type 1 with delimiter 2.
    auto input = [&](uint8_t choice, bool record) {
        ManagerStream s;
        s.Raw(choice);
        if (record) {
            s.Raw(Job("shot", 0));
        }
        s.Bytes(std::span(reinterpret_cast<const uint8_t*>(log.data()), log.size()));
        return s.bytes;
    };
    Write("report", "long_header_tabs", input(32, true));
    Write("report", "commas_quoted_alpha", input(2 | 8 | 16, false));
    Write("report", "short_header_spaces", input(1 | 4, false));
    Write("report", "no_delimiter", input(6 | 32, true));
}

void StatusFileSeeds() {
    LocalStatusRecord status{};
    status.completed = 500;
    status.total = 1000;
    status.frame = 12;
    SetFieldText(status.message, "Rendering frame 12");
    Write("status_file", "rendering", ManagerStream().Raw(status).bytes);
    Write("status_file", "cut", Cut(ManagerStream().Raw(status).bytes, 10));
    LocalStatusRecord odd{};
    odd.completed = std::numeric_limits<int32_t>::min();
    // With a total of 0, a share worked out as completed / total would divide by zero.
    odd.total = 0;
    std::memset(odd.message, 'm', sizeof odd.message);
    Write("status_file", "no_nul", ManagerStream().Raw(odd).bytes);
}

void RequestSeeds() {
    WeekSchedule schedule{};
    schedule.hours[1][9] = kHourAllowed;
    ManagerStream session;
    session.Bytes(BuildQMGR()).Bytes(BuildLIST()).Bytes(BuildLJOB()).Bytes(BuildGPRG("shot"));
    session.Bytes(BuildGSTA("shot")).Bytes(BuildGWKS(1)).Bytes(BuildSWKS(1, schedule));
    session.Bytes(BuildGREG(1)).Bytes(BuildGMGR()).Bytes(BuildGLOG("shot", 3));
    session.Bytes(BuildMLOG(1, 2)).Bytes(BuildDELE("shot")).Bytes(BuildDSRV("shot", 2));
    session.Bytes(BuildUPST("shot", kJobInactive)).Bytes(BuildUPSV("shot", 2));
    // RequestSize is given just the four-byte code, so the size it returns cannot depend on the
    // count of 2. The target's walk then meets the 7 as if it were the next request's code, so
    // these numbers must stay last.
    session.Bytes(BuildCHGO(2)).Int32(7).Int32(8);
    Write("requests", "session", session.bytes);
    auto gprg = BuildGPRG("");
    // Fills bytes 6 to 265 and leaves the four-byte code at the front as built, so the request is
    // still known by its code.
    std::memset(gprg.data() + 6, 'n', 260); // a name without its NUL
    Write("requests", "name_without_nul", Vec(gprg));
    // The length is given because a plain literal would end at the NUL: 4 letters, the NUL and 4
    // more make 9 bytes.
    Write("requests", "unknown_code", std::string("XYZW\0more", 9));
    // The target counts a negative number of lines held as 0 when it looks up the log offset.
    Write("requests", "glog_negative_lines", Vec(BuildGLOG("shot", -5)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Has to come before the seed functions, which build their paths from it. They do not depend
    // on one another, so their order is free.
    g_root = argv[1];
    QueueLoad();
    JobProgressSeeds();
    JobStatsSeeds();
    WeekScheduleSeeds();
    ServerInfoSeeds();
    ManagerInfoSeeds();
    LogTransferSeeds();
    SettingsSeeds();
    LogGrammarSeeds();
    ReportSeeds();
    StatusFileSeeds();
    RequestSeeds();
    return 0;
}
