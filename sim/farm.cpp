/*
 * Simulates a render farm in memory and builds the replies that describe it. Generate or Demo
 * fills in servers, jobs and made-up history; AdvanceTo then moves the clock from one frame's end
 * to the next, with FinishFrame recording results, StartFrames handing work to free servers and
 * UpdateStates working out what each server shows for each job. A job's states and stats are
 * indexed like servers_, so the servers have to be added before the jobs. Queue order is priority,
 * and a server refers to its job by id, so jobs may be moved or deleted while frames run.
 */
#include "farm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>

namespace sim {

namespace {

// Drawn once for a frame, when it ends.
constexpr double kFailureChance = 0.03;
// A long log stops growing at this size, well inside the int32 length of a log reply.
constexpr size_t kMaxGrownLog = size_t{1} << 30;

// What the job log gives as the reason of a failure, by the kind of failure.
constexpr const char* kRenderFailures[] = {
    "Out of memory while loading textures", "Missing texture map: wood_oak.tga",
    "Plug-in not found: hair.dlo",          "Render timed out after 3600 s",
    "Renderer stopped unexpectedly",        "Cannot write the output file: disk full",
    "Missing bitmap: sky_dome.hdr",
};
// Chosen by FailureLine for a server whose state is kFailedConnection; other failures take the
// list above.
constexpr const char* kConnectionFailures[] = {
    "Lost connection to the manager",
    "No answer from the server for 60 s",
    "Connection reset while sending the scene",
};

// The reasons' own stream, seeded apart from the farm's.
void SeedReasons(std::mt19937& reasons, uint32_t seed) {
    // Mixing in a constant gives a sequence different from rng_'s for the same seed, so drawing
    // one more reason leaves the farm's servers, jobs and frame times as they were.
    std::seed_seq seq{seed, 0x52454153u};
    reasons.seed(seq);
}

// Decides two things: whether UpdateState may overwrite a state, and whether StartFrames may give
// the server a frame of the job. A state added here gets both.
bool Dynamic(int32_t state) {
    // the states the manager works out by itself; failures and exclusions stay until the
    // operator changes them
    return state == kAssignedIdle || state == kAssignedActive || state == kAssignedNotPresent ||
           state == kAssignedOutOfSchedule || state == kAssignedOtherJob;
}

std::tm LocalTime(double seconds) {
    std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string Stamp(double when) {
    std::tm tm = LocalTime(when);
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Stamps for lines made by the million: the calendar is worked out once a minute, the
// seconds counted on from there (time zones lie whole minutes off UTC).
class StampMaker {
  public:
    static constexpr size_t kSize = 19; // YYYY/MM/DD HH:MM:SS

    char* Write(int64_t seconds, char* out) {
        // Division rounds towards zero, so negative seconds are shifted first: for -1 this gives
        // minute -1, and the second below comes out as 59.
        const int64_t minute = seconds >= 0 ? seconds / 60 : (seconds - 59) / 60;
        if (minute != minute_) {
            minute_ = minute;
            std::tm tm = LocalTime(static_cast<double>(minute * 60));
            std::snprintf(prefix_, sizeof prefix_, "%04d/%02d/%02d %02d:%02d:", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
        }
        // The prefix up to the last colon is 17 characters, which is kSize less the two digits
        // written next; no terminator is added.
        std::memcpy(out, prefix_, kSize - 2);
        const int second = static_cast<int>(seconds - minute * 60);
        out[kSize - 2] = static_cast<char>('0' + second / 10);
        out[kSize - 1] = static_cast<char>('0' + second % 10);
        return out + kSize;
    }

  private:
    // A value no real minute can take, so the first Write fills the prefix.
    int64_t minute_ = std::numeric_limits<int64_t>::min();
    char prefix_[64] = {};
};

// Writes no terminator and checks no room: the caller's buffer must be large enough. Returning the
// new end lets calls be nested.
char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

template <typename Int>
char* PutNumber(char* out, Int value) {
    // The caller must leave 24 bytes free from `out`; a 64-bit number needs at most 20 characters,
    // so the conversion always fits.
    return std::to_chars(out, out + 24, value).ptr;
}

void Append(std::vector<uint8_t>& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

WeekSchedule AllHours(uint8_t state) {
    WeekSchedule s{};
    std::memset(s.hours, state, sizeof s.hours);
    s.attendedPriority = kPriorityLow;
    s.unattendedPriority = kPriorityHigh;
    return s;
}

} // namespace

SYSTEMTIME ToSystemTime(double seconds) {
    std::tm tm = LocalTime(seconds);
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    st.wDay = static_cast<uint16_t>(tm.tm_mday);
    st.wHour = static_cast<uint16_t>(tm.tm_hour);
    st.wMinute = static_cast<uint16_t>(tm.tm_min);
    st.wSecond = static_cast<uint16_t>(tm.tm_sec);
    // Taking the floor off leaves a fraction from 0 up to 1, for negative times too; 12.75 gives
    // 750.
    st.wMilliseconds = static_cast<uint16_t>((seconds - std::floor(seconds)) * 1000.0);
    return st;
}

// --- building a farm ----------------------------------------------------------------------

void Farm::AddServer(const std::string& name, uint32_t id) {
    // Taken before the server is appended, so the size is the index it is about to get. An id
    // already in the map keeps its first server.
    serverIndex_.emplace(id, servers_.size());
    SimServer& s = servers_.emplace_back();
    s.record.tag = kProtocolVersion;
    SetFieldText(s.record.name, name);
    s.record.id = id;
    s.schedule = AllHours(kHourAllowed);

    SystemBlock& m = s.machine.system;
    std::uniform_int_distribution<int> mb(4, 10); // 16 MB to 1 GB
    // A draw of 4 gives 1 << 24 (16 MB) and one of 10 gives 1 << 30 (1 GB); twice that, for the
    // page file, still fits in 32 unsigned bits.
    m.totalPhysical = 1u << (mb(rng_) + 20);
    m.availablePhysical = m.totalPhysical / 3;
    m.totalPageFile = m.totalPhysical * 2;
    m.availablePageFile = m.totalPageFile / 2;
    m.totalVirtual = 0x7FFE0000u;
    m.availableVirtual = 0x7F000000u;
    // Each draw moves the shared stream on, so adding, dropping or reordering one changes
    // everything generated after it for the same seed.
    const int kind = static_cast<int>(Next() % 10);
    m.processorArchitecture = kind == 0 ? 2 : 0; // now and then an Alpha
    m.processorLevel = static_cast<uint16_t>(kind == 0 ? 5 : 5 + Next() % 2);
    m.processorCount = 1u + Next() % 4;
    m.majorVersion = 4;
    m.minorVersion = 0;
    m.buildNumber = 1381;
    m.platformId = 2;
    SetFieldText(m.osExtra, "Service Pack 3");
    SetFieldText(m.userName, "render");
    SetFieldText(m.tempDirectory, "C:\\TEMP");

    ServerLine(s, now_, "INF",
               "Render server started, " + std::to_string(m.processorCount) + " processor(s)");
}

void Farm::AddJob(const std::string& name, const std::string& submitter, int32_t first,
                  int32_t last, int32_t nth, uint16_t state) {
    SimJob& job = jobs_.emplace_back();
    JobRecord& r = job.record;
    r.tag = kProtocolVersion;
    SetFieldText(r.name, name);
    r.state = state;
    r.flags = (Next() % 2) != 0 ? kJobFlagRenderSceneOutput : 0;
    r.firstFrame = first;
    r.lastFrame = last;
    r.everyNth = nth;
    // submitted hours ago, before any of the history the farm makes up for the job
    const double submittedAt = now_ - 3600.0 * (4 + Next() % 44);
    r.submitted = ToSystemTime(submittedAt);
    static const int32_t sizes[][2] = {{640, 480}, {720, 486}, {1024, 768}, {320, 240}};
    const auto& size = sizes[Next() % 4];
    r.width = size[0];
    r.height = size[1];
    r.pixelAspect = (Next() % 3) == 0 ? 0.9f : 1.0f;
    r.gammaCorrection = static_cast<int32_t>(Next() % 2);
    r.inputGamma = 2.2f;
    r.outputGamma = (Next() % 2) != 0 ? 2.2f : 1.0f;
    r.objects = static_cast<int32_t>(5 + Next() % 500);
    r.faces = r.objects * static_cast<int32_t>(100 + Next() % 900);
    r.lights = static_cast<int32_t>(1 + Next() % 12);
    r.renderOptions = static_cast<uint32_t>(Next()) & 0xF7Cu;
    // A server's busyJob uses 0 for "not rendering", so no job may be given the id 0.
    r.jobId = nextJobId_++;

    // text area: the submitter's name, then the output list
    size_t at = 0;
    // Offsets count from the start of textArea. For "alice" the name and its terminator take bytes
    // 0 to 5 and the outputs begin at 6; an empty submitter still takes one byte, so they begin at
    // 1.
    r.submitterOffset = 0;
    SetFieldText(r.textArea + at, kJobTextAreaSize - at, submitter);
    at += submitter.size() + 1;
    r.outputsOffset = static_cast<int32_t>(at);
    const int outputs = 1 + static_cast<int>(Next() % 2);
    for (int o = 0; o < outputs; ++o) {
        std::string file = "\\\\fileserver\\frames\\" + name + (o == 0 ? "_####.tga" : "_z.rla");
        // One entry is the file name with its terminator, one byte, and the gamma as four raw
        // bytes. For Logo_Spin the first name has 38 characters, so its entry takes 39 + 1 + 4 =
        // 44 bytes. The gamma may fall on an odd address, which is why it is copied with memcpy.
        std::memcpy(r.textArea + at, file.c_str(), file.size() + 1);
        at += file.size() + 1;
        r.textArea[at++] = 0; // not interpreted
        float gamma = o == 0 ? r.outputGamma : 0.0f;
        std::memcpy(r.textArea + at, &gamma, sizeof gamma);
        at += sizeof gamma;
    }
    // Ends the list: a reader that finds an empty name where the next entry would start knows
    // there are no more.
    r.textArea[at] = 0; // the empty name after the last entry

    // One slot per server that exists now; the loops over servers_ index these vectors without a
    // check, so a server added after a job would have no slot in it.
    job.states.assign(servers_.size(), kNotListed);
    job.stats.assign(servers_.size(), SimStats{});
    const int32_t step = std::max(1, nth);
    // Counts both ends: 1 to 300 by 2 gives 299 / 2 + 1 = 150 frames. A reversed range has none,
    // and a step below 1 is taken as 1.
    const int32_t frames = last >= first ? (last - first) / step + 1 : 0;
    // One entry per frame to render, by index rather than frame number: 0 is still to do, 1 is
    // being rendered, 2 is done.
    job.frameDone.assign(static_cast<size_t>(frames), 0);
    JobLine(job, submittedAt, "INI",
            "Job initialized" + (submitter.empty() ? std::string() : " for " + submitter));
    JobLine(job, submittedAt + 1, "INF",
            "Frames " + std::to_string(first) + " to " + std::to_string(last) + ", every " +
                std::to_string(step));
}

Farm Farm::Generate(int servers, int jobs, uint32_t seed, double now) {
    Farm farm;
    farm.rng_.seed(seed);
    SeedReasons(farm.reasons_, seed);
    // Has to come before the servers and jobs, whose first log lines and submission times are
    // taken from now_.
    farm.SetNow(now);
    static const char* const prefixes[] = {"render", "Node", "gfx", "Blade", "farm_"};
    for (int s = 0; s < servers; ++s) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%03d", prefixes[farm.Next() % 5], s);
        // 10.x.y.z, unique by index
        farm.AddServer(name, 0x0A000001u + static_cast<uint32_t>(s));
        if (farm.Next() % 12 == 0) {
            // nights and weekends only
            WeekSchedule& w = farm.servers_.back().schedule;
            for (int d = 0; d < kDaysPerWeek; ++d) {
                for (int h = 0; h < kHoursPerDay; ++h) {
                    // Days count from Sunday as 0, as tm_wday does, which is the index InSchedule
                    // uses. On weekdays hours 8 to 18 are closed, so work may start again at
                    // 19:00.
                    bool weekend = d == 0 || d == 6;
                    w.hours[d][h] = (weekend || h < 8 || h >= 19) ? kHourAllowed : kHourDisallowed;
                }
            }
        }
    }
    static const char* const words[] = {"intro",  "logo",  "flythrough", "crash",
                                        "sunset", "robot", "ocean",      "titles"};
    static const char* const people[] = {"", "alice", "bob", "carol", "", "dave"};
    for (int j = 0; j < jobs; ++j) {
        char name[64];
        std::snprintf(name, sizeof name, "shot%03d_%s", j, words[farm.Next() % 8]);
        const int kind = static_cast<int>(farm.Next() % 10);
        // Of ten equally likely draws, one makes a complete job, two an inactive one and seven an
        // active one.
        const uint16_t state = kind == 0 ? kJobComplete : kind <= 2 ? kJobInactive : kJobActive;
        const int32_t first = static_cast<int32_t>(farm.Next() % 2);
        const int32_t last = first + 20 + static_cast<int32_t>(farm.Next() % 200);
        farm.AddJob(name, people[farm.Next() % 6], first, last, 1 + (farm.Next() % 5 == 0), state);
        SimJob& job = farm.jobs_.back();
        for (size_t s = 0; s < farm.servers_.size(); ++s) {
            const unsigned pick = farm.Next() % 20;
            // Of twenty draws, fourteen assign the server, one marks it failed, two exclude it and
            // three leave it off the job. Idle is a starting value that UpdateStates refines at
            // the end.
            job.states[s] = pick < 14   ? kAssignedIdle
                            : pick < 15 ? kFailedRendering
                            : pick < 17 ? kExcludedFromJob
                                        : kNotListed;
        }
        // some history: frames already rendered
        const size_t frames = job.frameDone.size();
        // A job that is not complete has none, one or two eighths of its frames done: of 100
        // frames that is 0, 12 or 25.
        const size_t done = state == kJobComplete ? frames : (farm.Next() % 3) * frames / 8;
        // One frame a minute, so the last history line falls at now - 60, before the failures and
        // the completion stamped below.
        double when = now - 60.0 * static_cast<double>(done);
        for (size_t f = 0; f < done; ++f) {
            size_t s = farm.Next() % farm.servers_.size();
            int32_t ms = 20000 + static_cast<int32_t>(farm.Next() % 100000);
            job.frameDone[f] = 2;
            ++job.framesDone;
            job.stats[s].seconds += ms / 1000.0;
            ++job.stats[s].frames;
            // Turns an index into a frame number: with first frame 1 and a step of 2, index 3 is
            // frame 7. FinishFrame does the reverse, so the two must agree.
            int32_t frame =
                job.record.firstFrame + static_cast<int32_t>(f) * EffectiveEveryNth(job.record);
            farm.JobLine(job, when, "PRG",
                         "FR:" + std::to_string(frame) + " TM:" + std::to_string(ms) +
                             " SR:" + std::string(FieldText(farm.servers_[s].record.name)) +
                             " PH:" + std::to_string(20000 + farm.Next() % 60000));
            when += 60;
        }
        // the servers that start failed failed a frame still to do (any, of a complete job),
        // after that history
        int failures = 0;
        for (size_t s = 0; s < farm.servers_.size(); ++s) {
            if (job.states[s] != kFailedRendering || frames == 0) {
                continue;
            }
            // With 25 of 100 frames done, `left` is 75 and the index falls between 25 and 99; for
            // a complete job it may be any of the 100. The test for zero frames above keeps the
            // remainder from dividing by zero.
            const size_t left = frames > done ? frames - done : frames;
            const size_t index = (frames - left) + farm.reasons_() % left;
            const int32_t frame =
                job.record.firstFrame + static_cast<int32_t>(index) * EffectiveEveryNth(job.record);
            // Failures are stamped a second apart from now - 50 and held at now - 11 at the
            // latest, so a complete job's last line, at now - 10, still follows them.
            farm.FailureLine(job, s, frame, now - 50 + std::min(failures++, 39));
        }
        if (done > 0) {
            job.record.started = ToSystemTime(now - 60.0 * static_cast<double>(done) - 30);
        }
        if (state == kJobComplete) {
            farm.CompleteJob(job, now - 10);
        }
    }
    // Frames are handed out first, so that the states worked out next already show which servers
    // are busy.
    farm.StartFrames(now);
    farm.UpdateStates();
    return farm;
}

Farm Farm::Demo(double now) {
    Farm farm;
    farm.rng_.seed(7);
    SeedReasons(farm.reasons_, 7);
    farm.SetNow(now);
    const char* const names[] = {"Alpha", "bravo",   "Charlie", "delta",
                                 "Echo",  "foxtrot", "Golf",    "hotel"};
    for (int s = 0; s < 8; ++s) {
        farm.AddServer(names[s], (192u << 24) | (168u << 16) | (1u << 8) | (10u + s));
    }
    farm.servers_[5].present = false;                      // foxtrot: assigned but not present
    farm.servers_[6].schedule = AllHours(kHourDisallowed); // Golf: out of its work schedule
    // Hours 9 to 16 on days 1 to 5, that is Monday to Friday from 9:00 until 17:00.
    for (int h = 9; h < 17; ++h) {                         // hotel: office hours off
        for (int d = 1; d < 6; ++d) {
            farm.servers_[7].schedule.hours[d][h] = kHourDisallowed;
        }
    }

    struct DemoJob {
        const char* name;
        const char* submitter;
        int32_t first, last, nth;
        uint16_t state;
        // Must hold eight letters, in the order of `names`; the loop below reads that many without
        // looking for the end.
        const char* states; // one letter per server: i idle, f failed, x excluded,
                            // c failed connection, - not listed
    } jobs[] = {
        {"Intro_Flythrough", "alice", 1, 120, 1, kJobActive, "iiiiiiii"},
        {"Logo_Spin", "", 0, 59, 1, kJobActive, "iiifxiii"},
        {"Ocean_Waves", "bob", 1, 300, 2, kJobActive, "iicii-ii"},
        {"Robot_Walk", "carol", 0, 90, 1, kJobActive, "xxiiiiii"},
        {"Night_City", "", 1, 48, 1, kJobActive, "i-i-i-i-"},
        {"Titles_Final", "alice", 1, 24, 1, kJobComplete, "iiiiiiii"},
        {"Crash_Test", "dave", 1, 36, 1, kJobComplete, "ii------"},
        {"Sunset_Pan", "bob", 1, 200, 1, kJobInactive, "iiiiiiii"},
        {"Explosion_FX", "", 10, 80, 1, kJobInactive, "ffiiiiii"},
        {"Product_Shot", "carol", 1, 1, 1, kJobInactive, "--------"},
    };
    // The failed servers' lines in the history: each of a frame still to do, stamped after the
    // last frame its server rendered for the job. delta's in Logo_Spin is written below, with its
    // server's own lines.
    const struct DemoFailure {
        // Positions in `jobs` and `names`, so reordering either table means changing these numbers
        // as well.
        size_t job, server;
        int32_t frame;
    } failures[] = {
        {2, 2, 75}, // Ocean_Waves: Charlie lost its connection
        {8, 0, 17}, // Explosion_FX: Alpha
        {8, 1, 18}, // Explosion_FX: bravo
    };
    for (const DemoJob& d : jobs) {
        farm.AddJob(d.name, d.submitter, d.first, d.last, d.nth, d.state);
        const size_t j = farm.jobs_.size() - 1;
        SimJob& job = farm.jobs_.back();
        for (size_t s = 0; s < 8; ++s) {
            switch (d.states[s]) {
            case 'i':
                job.states[s] = kAssignedIdle;
                break;
            case 'f':
                job.states[s] = kFailedRendering;
                break;
            case 'x':
                job.states[s] = kExcludedFromJob;
                break;
            case 'c':
                job.states[s] = kFailedConnection;
                break;
            default:
                job.states[s] = kNotListed;
                break;
            }
        }
        // Complete jobs have the whole range done, active ones a quarter, inactive ones a tenth,
        // rounded down: Ocean_Waves has 37 of its 150 frames, so its failed frame 75, index 37, is
        // the first still to do.
        size_t done = d.state == kJobComplete ? job.frameDone.size()
                      : d.state == kJobActive ? job.frameDone.size() / 4
                                              : job.frameDone.size() / 10;
        double when = now - 45.0 * static_cast<double>(done);
        for (size_t f = 0; f < done; ++f) {
            // Only the first five servers sign the history; the search for a failure's place below
            // relies on this same turn.
            size_t s = f % 5;
            // Spreads the times between 30000 and 89999 ms without a random draw, so they are the
            // same at every run: index 1 gives 37919.
            int32_t ms = 30000 + static_cast<int32_t>((f * 7919) % 60000);
            job.frameDone[f] = 2;
            ++job.framesDone;
            job.stats[s].seconds += ms / 1000.0;
            ++job.stats[s].frames;
            int32_t frame = d.first + static_cast<int32_t>(f) * d.nth;
            farm.JobLine(job, when, "PRG",
                         "FR:" + std::to_string(frame) + " TM:" + std::to_string(ms) +
                             " SR:" + std::string(FieldText(farm.servers_[s].record.name)) +
                             " PH:" + std::to_string(32768 + (f * 131) % 4096));
            for (const DemoFailure& failure : failures) {
                // the history's frames are signed by the first five servers in turn
                const size_t last = failure.server < std::min<size_t>(done, 5)
                                        ? failure.server + (done - 1 - failure.server) / 5 * 5
                                        : done - 1;
                // `last` is the index of the final frame this server rendered. With 37 frames done
                // and server 2 it is 2 + 34 / 5 * 5 = 32, as 37 would be past the end. The failure
                // goes 20 s after it, inside the 45 s gap before the next line.
                if (failure.job == j && f == last) {
                    farm.FailureLine(job, failure.server, failure.frame, when + 20);
                }
            }
            when += 45;
        }
        if (done > 0) {
            job.record.started = ToSystemTime(now - 45.0 * static_cast<double>(done) - 20);
        }
        if (d.state == kJobComplete) {
            farm.CompleteJob(job, now - 5);
        }
    }
    farm.JobLine(farm.jobs_[1], now - 30, "ERR",
                 "FR:7 SR:delta ER:Out of memory while loading textures");
    farm.ServerLine(farm.servers_[3], now - 30, "ERR", "Frame 7 of Logo_Spin failed");
    // Continues the entry above without a stamp of its own; FinishFrame writes such a line after a
    // failed frame too, so not every line of a server log starts with a date.
    farm.servers_[3].log += " - texture cache exhausted (212 MB requested)\n";
    farm.ServerLine(farm.servers_[2], now - 20, "WRN", "Network share slow to answer");
    farm.ServerLine(farm.servers_[2], now - 19, "DBG", "Retry 1 of 3");
    farm.StartFrames(now);
    farm.UpdateStates();
    return farm;
}

// --- time -------------------------------------------------------------------------------

void Farm::JobLine(SimJob& job, double when, const char* kind, const std::string& message) {
    // The job log puts the kind before the stamp, while the server log puts the stamp first and
    // two blanks after the kind; a reader of one format cannot read the other.
    job.log += std::string(kind) + " " + Stamp(when) + " " + message + "\n";
}

void Farm::ServerLine(SimServer& server, double when, const char* kind,
                      const std::string& message) {
    server.log += Stamp(when) + " " + kind + "  " + message + "\n";
}

void Farm::FailureLine(SimJob& job, size_t s, int32_t frame, double when) {
    // The state chooses the list of reasons, so the caller must have set it to the failure before
    // calling.
    const bool connection = job.states[s] == kFailedConnection;
    const size_t count = connection ? std::size(kConnectionFailures) : std::size(kRenderFailures);
    const size_t pick = reasons_() % count;
    JobLine(job, when, "ERR",
            "FR:" + std::to_string(frame) +
                " SR:" + std::string(FieldText(servers_[s].record.name)) +
                " ER:" + (connection ? kConnectionFailures : kRenderFailures)[pick]);
}

void Farm::GenerateJobLines(SimJob& job, int64_t count, double from, double step) {
    // the servers that work on the job sign its frames; a job without any borrows the farm's
    std::vector<std::string_view> signers;
    for (size_t s = 0; s < servers_.size(); ++s) {
        if (job.states[s] != kNotListed && job.states[s] != kExcludedFromJob) {
            signers.push_back(FieldText(servers_[s].record.name));
        }
    }
    for (size_t s = 0; signers.empty() && s < servers_.size(); ++s) {
        signers.push_back(FieldText(servers_[s].record.name));
    }
    // A farm without servers still needs one name, since the lines below pick theirs by a
    // remainder over the list's size.
    if (signers.empty()) {
        signers.push_back("local");
    }
    // At least 1, so that a job with no frames does not divide by zero below.
    const int64_t frames = std::max<int64_t>(1, static_cast<int64_t>(job.frameDone.size()));
    const int64_t nth = EffectiveEveryNth(job.record);
    StampMaker stamps;
    // One buffer reused for each line spares building strings when a log runs to millions of
    // lines. The name gets its own share, and 128 bytes cover the fixed words, the stamp and the
    // numbers.
    char line[128 + kNameLength];
    for (int64_t i = 0; i < count; ++i) {
        const int64_t k = job.linesGenerated++;
        const int64_t frame = job.record.firstFrame + (k % frames) * nth;
        const std::string_view server = signers[static_cast<size_t>(k) % signers.size()];
        const bool failed = k % 97 == 96;
        char* p = Put(line, failed ? "ERR " : "PRG ");
        // Line i is stamped `from` + i * `step`, rounded down; a step of 0 gives the whole batch
        // one time.
        p = stamps.Write(static_cast<int64_t>(std::floor(from + static_cast<double>(i) * step)), p);
        p = PutNumber(Put(p, " FR:"), frame);
        if (failed) {
            p = Put(Put(p, " SR:"), server);
            p = Put(p, " ER:Renderer stopped unexpectedly");
        } else {
            p = PutNumber(Put(p, " TM:"), 20000 + (k * 7919) % 100000);
            p = Put(Put(p, " SR:"), server);
            p = PutNumber(Put(p, " PH:"), 16384 + (k * 104729) % 65536);
        }
        *p++ = '\n';
        job.log.append(line, static_cast<size_t>(p - line));
    }
}

bool Farm::InSchedule(const SimServer& server) const {
    // Reads the day and hour that SetNow stored, so the clock has to be set before this is asked.
    return server.schedule.hours[localDay_][localHour_] != kHourDisallowed;
}

void Farm::SetNow(double now) {
    now_ = now;
    const double second = std::floor(now);
    if (second == calendarSecond_) {
        return; // local time turns at whole seconds, as every zone lies whole seconds off UTC
    }
    calendarSecond_ = second;
    const std::tm tm = LocalTime(now);
    // A new hour may open or close the schedule of any server, so every state is due again. This
    // only leaves the mark; the work waits for UpdateStates.
    if (tm.tm_wday != localDay_ || tm.tm_hour != localHour_) {
        localDay_ = tm.tm_wday;
        localHour_ = tm.tm_hour;
        allStale_ = true;
    }
}

void Farm::CompleteJob(SimJob& job, double when) {
    job.record.state = kJobComplete;
    // With the job no longer active, its servers' states change as well, so its whole row is
    // worked out again.
    MarkJob(job);
    job.record.finished = ToSystemTime(when);
    // A year of 0 stands for "not started". Such a job is given a start one second before its end,
    // so a complete job has both times.
    if (job.record.started.wYear == 0) {
        job.record.started = ToSystemTime(when - 1);
    }
    JobLine(job, when, "INF", "Job complete");
    ++jobsServiced_;
}

void Farm::FinishFrame(size_t s, double when) {
    SimServer& server = servers_[s];
    const int j = FindJobById(server.busyJob);
    const int32_t frame = server.frame;
    // Cleared before the early return, so a server whose job was deleted becomes free all the
    // same. The id and the frame it needs were read above.
    server.busyJob = 0;
    MarkServer(s);
    if (j < 0) {
        return; // the job was deleted meanwhile
    }
    SimJob& job = jobs_[static_cast<size_t>(j)];
    // Exact, because StartFrames made the frame number from an index with the same first frame and
    // step.
    const size_t index =
        static_cast<size_t>((frame - job.record.firstFrame) / EffectiveEveryNth(job.record));
    const std::string name(FieldText(server.record.name));
    const double seconds = when - server.frameStart;
    // A failed frame's time counts too, so a server may have seconds but no frames; Stats lists it
    // even so.
    job.stats[s].seconds += seconds;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (chance(rng_) < kFailureChance) {
        job.frameDone[index] = 0;
        job.todoFrom = std::min(job.todoFrom, index);
        // Not one of the dynamic states, so this server gets no more frames of the job until it is
        // set back to idle, as Reactivate does. It must be set before FailureLine, which picks the
        // reason by it.
        job.states[s] = kFailedRendering;
        FailureLine(job, s, frame, when);
        ServerLine(server, when, "ERR", "Frame " + std::to_string(frame) + " failed");
        server.log += " - the renderer exited with code 3\n";
        return;
    }
    job.frameDone[index] = 2;
    ++job.framesDone;
    ++job.stats[s].frames;
    JobLine(job, when, "PRG",
            "FR:" + std::to_string(frame) + " TM:" + std::to_string(std::lround(seconds * 1000)) +
                " SR:" + name + " PH:" + std::to_string(16384 + Next() % 65536));
    ServerLine(server, when, "INF",
               "Frame " + std::to_string(frame) + " of " + std::string(FieldText(job.record.name)) +
                   " done");
    // Frames still being rendered are not counted, so the job completes when the last of them
    // ends, not when the last is handed out.
    if (job.framesDone == static_cast<int32_t>(job.frameDone.size())) {
        CompleteJob(job, when);
    }
}

void Farm::StartFrames(double when) {
    for (size_t s = 0; s < servers_.size(); ++s) {
        SimServer& server = servers_[s];
        if (server.busyJob != 0 || !server.present || !InSchedule(server)) {
            continue;
        }
        // The first active job in queue order that has a frame left wins, so the queue's order is
        // the priority. A server gets one frame at a time.
        for (SimJob& job : jobs_) {
            if (job.record.state != kJobActive || !Dynamic(job.states[s])) {
                continue;
            }
            auto todo = std::find(job.frameDone.begin() + static_cast<std::ptrdiff_t>(job.todoFrom),
                                  job.frameDone.end(), 0);
            job.todoFrom = static_cast<size_t>(todo - job.frameDone.begin());
            if (todo == job.frameDone.end()) {
                continue;
            }
            *todo = 1;
            if (job.record.started.wYear == 0) {
                job.record.started = ToSystemTime(when);
            }
            server.busyJob = job.record.jobId;
            MarkServer(s);
            server.frame =
                job.record.firstFrame +
                static_cast<int32_t>(todo - job.frameDone.begin()) * EffectiveEveryNth(job.record);
            server.frameStart = when;
            // Between 20 and 119 s on one processor, and at most 20 + 99 / 4 = 44.75 s on four.
            server.frameEnd = when + 20.0 +
                              static_cast<double>(Next() % 100) /
                                  static_cast<double>(server.machine.system.processorCount);
            ServerLine(server, when, "INF",
                       "Rendering frame " + std::to_string(server.frame) + " of " +
                           std::string(FieldText(job.record.name)));
            break;
        }
    }
}

void Farm::MarkServer(size_t s) {
    // The flag keeps a server from entering the list twice before UpdateStates has cleared it.
    if (!servers_[s].stale) {
        servers_[s].stale = true;
        staleServers_.push_back(s);
    }
}

void Farm::UpdateState(SimJob& job, size_t s) const {
    int32_t& state = job.states[s];
    if (!Dynamic(state)) {
        return;
    }
    const SimServer& server = servers_[s];
    // The order of the tests decides when several apply: an absent server shows as absent even for
    // an inactive job, and one outside its hours shows that even while it finishes a frame.
    if (!server.present) {
        state = kAssignedNotPresent;
    } else if (job.record.state != kJobActive) {
        state = kAssignedIdle;
    } else if (!InSchedule(server)) {
        state = kAssignedOutOfSchedule;
    } else if (server.busyJob == job.record.jobId) {
        state = kAssignedActive;
    } else if (server.busyJob != 0) {
        state = kAssignedOtherJob;
    } else {
        state = kAssignedIdle;
    }
}

void Farm::UpdateStates() {
    for (SimJob& job : jobs_) {
        // A change of hour or of the job itself can alter the whole row; otherwise just the
        // servers marked since the last call are worked out, which keeps a large farm cheap.
        if (allStale_ || job.stale) {
            for (size_t s = 0; s < servers_.size(); ++s) {
                UpdateState(job, s);
            }
        } else {
            for (size_t s : staleServers_) {
                UpdateState(job, s);
            }
        }
        job.stale = false;
    }
    // Flags and list are cleared together: a flag left set would keep its server from being listed
    // again by MarkServer.
    for (size_t s : staleServers_) {
        servers_[s].stale = false;
    }
    staleServers_.clear();
    allStale_ = false;
}

double Farm::NextEvent() const {
    // Stays infinite while no server renders, which ends the loop in AdvanceTo at once.
    double next = HUGE_VAL;
    for (const SimServer& s : servers_) {
        if (s.busyJob != 0) {
            next = std::min(next, s.frameEnd);
        }
    }
    return next;
}

void Farm::AdvanceTo(double now) {
    // The clock does not run backwards; a repeated or earlier time changes nothing.
    if (now <= now_) {
        return;
    }
    // bounded, so a huge jump cannot stall the manager's loop
    for (int events = 0; events < 100000; ++events) {
        const double next = NextEvent();
        if (next > now) {
            break;
        }
        // Goes to each frame's end in turn, so a freed server starts its next frame then and not
        // at `now`. With ends at 30 and 45 and a call for 40, the clock stops at 30, work is
        // handed out there, and it then moves to 40 with the second frame still running.
        SetNow(std::max(now_, next));
        for (size_t s = 0; s < servers_.size(); ++s) {
            if (servers_[s].busyJob != 0 && servers_[s].frameEnd <= now_) {
                FinishFrame(s, now_);
            }
        }
        StartFrames(now_);
    }
    SetNow(now);
    // Picks up servers whose schedule has opened since the last frame ended. The states can wait
    // until after this, because StartFrames asks only whether a state is dynamic, not which one it
    // is.
    StartFrames(now_);
    UpdateStates();
}

// --- answers ----------------------------------------------------------------------------

int Farm::FindJob(std::string_view name) const {
    // The whole name has to match; of two jobs with the same name, the first in the queue is
    // found. The index holds until the queue is changed.
    for (size_t j = 0; j < jobs_.size(); ++j) {
        if (FieldText(jobs_[j].record.name) == name) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

// Used for running frames, since an id still fits after the queue was reordered or a job before it
// was deleted.
int Farm::FindJobById(int32_t id) const {
    for (size_t j = 0; j < jobs_.size(); ++j) {
        if (jobs_[j].record.jobId == id) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

int Farm::FindServer(uint32_t id) const {
    const auto it = serverIndex_.find(id);
    return it == serverIndex_.end() ? -1 : static_cast<int>(it->second);
}

std::vector<uint8_t> Farm::ListReply() const {
    std::vector<uint8_t> out;
    out.reserve(4 + servers_.size() * sizeof(ServerRecord));
    const int32_t count = static_cast<int32_t>(servers_.size());
    Append(out, &count, sizeof count);
    for (const SimServer& s : servers_) {
        Append(out, &s.record, sizeof s.record);
    }
    return out;
}

std::vector<uint8_t> Farm::LjobReply() const {
    std::vector<uint8_t> out;
    // An upper bound that takes each server as listed in each job, so the buffer is not moved
    // while it fills.
    out.reserve(4 + jobs_.size() * (sizeof(JobRecord) + servers_.size() * sizeof(JobServerEntry)));
    const int32_t count = static_cast<int32_t>(jobs_.size());
    Append(out, &count, sizeof count);
    for (const SimJob& job : jobs_) {
        // A copy, so the count of listed servers goes into the reply without changing the stored
        // record. It has to equal the number of entries that follow, or a reader would lose its
        // place at the next job.
        JobRecord record = job.record;
        record.serverCount = static_cast<int32_t>(std::count_if(
            job.states.begin(), job.states.end(), [](int32_t st) { return st != kNotListed; }));
        Append(out, &record, sizeof record);
        for (size_t s = 0; s < servers_.size(); ++s) {
            if (job.states[s] != kNotListed) {
                JobServerEntry e{servers_[s].record.id, job.states[s], 0, 0};
                Append(out, &e, sizeof e);
            }
        }
    }
    return out;
}

JobProgress Farm::Progress(std::string_view name) const {
    JobProgress p{};
    const int j = FindJob(name);
    if (j < 0) {
        return p;
    }
    const SimJob& job = jobs_[static_cast<size_t>(j)];
    p.framesProcessed = job.framesDone;
    // The time stays zero for a job that has not started or is complete; an unknown name gives a
    // record that is zero throughout.
    if (job.record.started.wYear != 0 && job.record.state != kJobComplete) {
        p.progressTime = ToSystemTime(now_);
    }
    return p;
}

std::vector<ServerJobStats> Farm::Stats(std::string_view name) const {
    std::vector<ServerJobStats> out;
    const int j = FindJob(name);
    if (j < 0) {
        return out;
    }
    const SimJob& job = jobs_[static_cast<size_t>(j)];
    for (size_t s = 0; s < servers_.size(); ++s) {
        if (job.stats[s].frames > 0 || job.stats[s].seconds > 0) {
            ServerJobStats st{};
            st.serverId = servers_[s].record.id;
            st.renderSeconds = job.stats[s].seconds;
            st.frames = job.stats[s].frames;
            out.push_back(st);
        }
    }
    return out;
}

bool Farm::Schedule(uint32_t server, WeekSchedule& out) const {
    const int s = FindServer(server);
    if (s < 0) {
        // An unknown server leaves no old schedule in the caller's variable.
        out = WeekSchedule{};
        return false;
    }
    out = servers_[static_cast<size_t>(s)].schedule;
    return true;
}

ServerSystemInfo Farm::Machine(uint32_t server) const {
    const int s = FindServer(server);
    return s < 0 ? ServerSystemInfo{} : servers_[static_cast<size_t>(s)].machine;
}

std::string_view Farm::JobLog(std::string_view name) const {
    const int j = FindJob(name);
    // A view into the job's own text, not a copy: it ends when the log grows or the queue changes.
    // An unknown job and an empty log look the same here.
    return j < 0 ? std::string_view() : std::string_view(jobs_[static_cast<size_t>(j)].log);
}

std::string_view Farm::ServerLog(uint32_t server) const {
    const int s = FindServer(server);
    return s < 0 ? std::string_view() : std::string_view(servers_[static_cast<size_t>(s)].log);
}

// --- long logs ----------------------------------------------------------------------------

bool Farm::SetLongLog(std::string_view name, int64_t lines, int64_t growth) {
    const int j = FindJob(name);
    if (j < 0) {
        return false;
    }
    SimJob& job = jobs_[static_cast<size_t>(j)];
    // The old log is replaced, and the counter starts again so that the new lines begin at the
    // first frame.
    job.log.clear();
    job.linesGenerated = 0;
    job.logGrowth = growth;
    if (lines > 0) {
        job.log.reserve(static_cast<size_t>(lines) * 64);
        // Ends the log just before now: 1000 lines start at now - 1000 with the "Job initialized"
        // line, and the other 999 run a second apart up to now - 1.
        const double start = std::floor(now_) - static_cast<double>(lines);
        const std::string_view submitter = JobSubmitter(job.record);
        JobLine(job, start, "INI",
                "Job initialized" +
                    (submitter.empty() ? std::string() : " for " + std::string(submitter)));
        GenerateJobLines(job, lines - 1, start + 1, 1.0);
    }
    return true;
}

void Farm::JobLogFetched(std::string_view name) {
    const int j = FindJob(name);
    if (j < 0) {
        return;
    }
    SimJob& job = jobs_[static_cast<size_t>(j)];
    // no reserve here: the string's own doubling keeps a growing log from being copied
    // whole at every fetch
    if (job.logGrowth > 0 && job.log.size() < kMaxGrownLog) {
        // Adds a batch after a fetch, so it shows up in the next one. The size is tested before
        // the batch is added, so the log may pass the limit by one batch.
        GenerateJobLines(job, job.logGrowth, now_, 0.0);
    }
}

// --- changes ----------------------------------------------------------------------------

bool Farm::SetSchedule(uint32_t server, const WeekSchedule& schedule) {
    const int s = FindServer(server);
    if (s < 0) {
        return false;
    }
    servers_[static_cast<size_t>(s)].schedule = schedule;
    ServerLine(servers_[static_cast<size_t>(s)], now_, "INF", "Weekly schedule changed");
    MarkServer(static_cast<size_t>(s)); // a schedule is the server's alone
    // Brings the states up to date but hands out no work; a server that is now allowed gets its
    // next frame when the clock moves on.
    UpdateStates();
    return true;
}

bool Farm::DeleteJob(std::string_view name) {
    const int j = FindJob(name);
    if (j < 0) {
        return false;
    }
    // Servers rendering this job keep its id until their frame ends; FinishFrame then finds no job
    // and just frees them.
    jobs_.erase(jobs_.begin() + j);
    return true;
}

bool Farm::Unassign(std::string_view name, uint32_t server) {
    const int j = FindJob(name);
    const int s = FindServer(server);
    if (j < 0 || s < 0) {
        return false;
    }
    // Not a dynamic state, so UpdateStates leaves it alone and no new frames are given. A frame
    // the server is rendering for the job still runs to its end.
    jobs_[static_cast<size_t>(j)].states[static_cast<size_t>(s)] = kExcludedFromJob;
    return true;
}

bool Farm::SetJobState(std::string_view name, uint16_t state) {
    const int j = FindJob(name);
    // Completion comes from CompleteJob alone, so asking for that state, or another unknown one,
    // is refused.
    if (j < 0 || (state != kJobActive && state != kJobInactive)) {
        return false;
    }
    SimJob& job = jobs_[static_cast<size_t>(j)];
    job.record.state = state;
    MarkJob(job);
    JobLine(job, now_, "INF", state == kJobActive ? "Job activated" : "Job deactivated");
    // Activation may give idle servers work at once, so frames are handed out before the states
    // are worked out. After deactivation, frames already running still finish and count.
    StartFrames(now_);
    UpdateStates();
    return true;
}

bool Farm::Reactivate(std::string_view name, uint32_t server) {
    const int j = FindJob(name);
    const int s = FindServer(server);
    if (j < 0 || s < 0) {
        return false;
    }
    // Must come before StartFrames, which passes over failed and excluded servers. The old state
    // is not looked at, so a server that was not listed is assigned by this as well.
    jobs_[static_cast<size_t>(j)].states[static_cast<size_t>(s)] = kAssignedIdle;
    MarkServer(static_cast<size_t>(s));
    StartFrames(now_);
    UpdateStates();
    return true;
}

void Farm::Reorder(const std::vector<int32_t>& jobIds) {
    std::vector<SimJob> ordered;
    ordered.reserve(jobs_.size());
    std::vector<char> taken(jobs_.size(), 0);
    for (int32_t id : jobIds) {
        const int j = FindJobById(id);
        // Unknown ids and repeats are skipped: for a queue of 1, 2, 3, 4 and the list 3, 1, 3 the
        // result is 3, 1, 2, 4.
        if (j >= 0 && taken[static_cast<size_t>(j)] == 0) {
            taken[static_cast<size_t>(j)] = 1;
            ordered.push_back(jobs_[static_cast<size_t>(j)]);
        }
    }
    // Jobs the list did not name keep their order behind the others, so an incomplete list loses
    // none of them.
    for (size_t j = 0; j < jobs_.size(); ++j) {
        if (taken[j] == 0) {
            ordered.push_back(std::move(jobs_[j]));
        }
    }
    jobs_ = std::move(ordered);
}

} // namespace sim
