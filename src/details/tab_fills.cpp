/*
 * Turns job, server and manager records that the caller has already fetched into lists of label
 * and value rows, with heading rows between groups. The builders keep no state between calls, so
 * they can run in any order. Numbers become text here, while dates go through the caller's
 * timeText. Missing data either shows as words such as "N/A" or drops its row. JobElapsed feeds
 * both the total and the per-frame time of the job summary, and the manager's configuration reuses
 * the system block that servers show.
 */
#include "tab_fills.h"

#include "formatters.h"
#include "job_overview.h"

#include <algorithm>

namespace {

DetailRow Heading(std::string text) {
    return {true, std::move(text), {}};
}
DetailRow Property(std::string label, std::string value) {
    return {false, std::move(label), std::move(value)};
}
std::string YesNo(bool on) {
    return on ? "Yes" : "No";
}
std::string Float3(double v) {
    return Format("%.3f", v);
}

// A negative time (clocks that disagree, or more frames done than asked for) shows as zero
// rather than as millions of hours.
std::string Duration(int64_t ms) {
    return FormatDuration(ms < 0 ? 0 : static_cast<uint64_t>(ms));
}

} // namespace

// A wYear of 0 marks a time that was never set. The finish time wins over the progress time, so a
// later progress time cannot change a finished job's figure. A negative result is not clamped
// here; the summary puts it through Duration, which does that.
std::optional<int64_t> JobElapsed(const JobRecord& job, const JobProgress& progress) {
    if (job.started.wYear == 0) {
        return std::nullopt;
    }
    if (job.finished.wYear != 0) {
        return ElapsedMilliseconds(job.started, job.finished);
    }
    if (progress.progressTime.wYear != 0) {
        return ElapsedMilliseconds(job.started, progress.progressTime);
    }
    return std::nullopt;
}

bool JobWantsEstimate(const JobRecord& job, const JobServerSummary& servers) {
    return job.state == kJobActive && !servers.failed && servers.working;
}

DetailRows JobSummaryRows(const JobRecord& job, const JobProgress* estimate,
                          const JobProgress& progress, const TimeText& timeText) {
    DetailRows rows;
    rows.push_back(Heading("JOB SUMMARY"));
    rows.push_back(Property("Job Filename", std::string(FieldText(job.name)) + ".vtr"));
    const std::string_view submitter = JobSubmitter(job);
    if (!submitter.empty()) {
        rows.push_back(Property("Submitted by", std::string(submitter)));
    }
    rows.push_back(Property("Status", JobStateText(job.state)));

    // A null estimate is passed straight on, so EstimatedTimeText must keep accepting one.
    rows.push_back(Property("Estimated time to completion", EstimatedTimeText(job, estimate)));
    rows.push_back(Property("Frame start", Format("%d", job.firstFrame)));
    rows.push_back(Property("Frame end", Format("%d", job.lastFrame)));
    rows.push_back(Property("Every Nth frame", Format("%d", job.everyNth)));
    rows.push_back(Property("Output Width", Format("%d", job.width)));
    rows.push_back(Property("Output Height", Format("%d", job.height)));
    rows.push_back(Property("Pixel Aspect Ratio", Float3(job.pixelAspect)));
    // an output height of 0 has no aspect ratio
    rows.push_back(Property("Image Aspect Ratio",
                            job.height == 0
                                ? "N/A"
                                : Float3(static_cast<float>(static_cast<double>(job.width) *
                                                            job.pixelAspect / job.height))));

    const std::vector<JobOutput> outputs = JobOutputs(job);
    // A job without outputs gets no heading either. One job flag picks the heading for the whole
    // group, not for each output.
    if (!outputs.empty()) {
        rows.push_back(Heading((job.flags & kJobFlagRenderSceneOutput) != 0 ? "Render Scene Output"
                                                                            : "Video Post Output"));
        int k = 1;
        for (const JobOutput& o : outputs) {
            rows.push_back(Property(Format("Output #%d", k++), std::string(o.name)));
            // A gamma of exactly 0 means that correction is off, so it is put in words rather than
            // shown as 0.000.
            rows.push_back(Property("   Output Gamma", o.gamma == 0.0f ? "Gamma Correction Disabled"
                                                                       : Float3(o.gamma)));
        }
    }

    rows.push_back(Heading("STATISTICS"));
    rows.push_back(Property("Job Submission", timeText(job.submitted)));
    rows.push_back(
        Property("Job Started", job.started.wYear == 0 ? "Not Started" : timeText(job.started)));
    // This goes by the job's state, not by whether a finish time is set, unlike JobElapsed, which
    // looks at the time alone.
    rows.push_back(Property("Job Finished",
                            job.state == kJobComplete ? timeText(job.finished) : "Not Finished"));
    const std::optional<int64_t> elapsed = JobElapsed(job, progress);
    rows.push_back(Property("Global Elapsed Time",
                            elapsed ? Duration(*elapsed) : std::string("Not Available")));
    rows.push_back(Property("Frames Processed", Format("%d", progress.framesProcessed)));
    // The cast makes the argument match %lld whatever integer type the subtraction yields.
    rows.push_back(Property(
        "Remaining Frames",
        Format("%lld", static_cast<long long>(FramesWanted(job) - progress.framesProcessed))));
    // The frame count is the divisor, so 0 must be caught first. Whole milliseconds are divided
    // and the remainder is dropped: 100000 ms over 3 frames gives 33333 ms. When no elapsed time
    // is known, 0 is divided instead and the row shows a zero duration.
    rows.push_back(Property("Average Time Per Frame",
                            progress.framesProcessed == 0
                                ? std::string("N/A")
                                : Duration(elapsed.value_or(0) / progress.framesProcessed)));
    return rows;
}

DetailRows AdvancedRows(const JobRecord& job) {
    DetailRows rows;
    rows.push_back(Heading("Rendering Parameters"));
    // The order and wording of these rows come from the RenderOptionNames table, so an option
    // added there appears here without a change to this loop.
    for (const RenderOptionName& option : RenderOptionNames()) {
        rows.push_back(Property(option.text, YesNo((job.renderOptions & option.bit) != 0)));
    }
    rows.push_back(Heading("Scene"));
    rows.push_back(Property("Objects", Format("%d", job.objects)));
    rows.push_back(Property("Faces", Format("%d", job.faces)));
    rows.push_back(Property("Lights", Format("%d", job.lights)));
    rows.push_back(Heading("Gamma Handling"));
    // Any nonzero value counts as on. The two gamma values below are listed even when correction
    // is off.
    rows.push_back(Property("Output Gamma Correction", YesNo(job.gammaCorrection != 0)));
    rows.push_back(Property("   Global Output Gamma", Float3(job.outputGamma)));
    rows.push_back(Property("   Global Input Gamma", Float3(job.inputGamma)));
    return rows;
}

// For an active job three sources are tried in turn: activeText, the words for assignmentState,
// then "Unknown", so that the value is not left blank. For any other job state the last two
// arguments have no effect.
DetailRows ServerStatusRows(uint16_t jobState, int32_t assignmentState,
                            std::string_view activeText) {
    std::string text = "Inactive";
    if (jobState == kJobActive) {
        text = activeText.empty() ? AssignmentStateText(assignmentState) : std::string(activeText);
        if (text.empty()) {
            text = "Unknown";
        }
    }
    return {Property("Server status", text)};
}

// The level matters only for architectures 0 and 2: 0 with level 5 gives "Intel Pentium", 0 with
// an unlisted level such as 15 gives "Intel x86", and 2 with level 21 gives "Alpha 21".
std::string ProcessorText(uint16_t architecture, uint16_t level) {
    switch (architecture) {
    case 0:
        switch (level) {
        case 3:
            return "Intel 386";
        case 4:
            return "Intel 486";
        case 5:
            return "Intel Pentium";
        case 6:
            return "Intel Pentium Pro";
        default:
            return "Intel x86";
        }
    case 1:
        return "Mips";
    case 2:
        return Format("Alpha %d", level);
    case 3:
        return "Power PC";
    default:
        return "Unknown";
    }
}

// The presence of managerVersion, not its value, chooses between the two forms: it fills in the
// TEMP directory and adds the version row.
DetailRows SystemRows(const SystemBlock& s, std::optional<int32_t> managerVersion) {
    DetailRows rows;
    rows.push_back(Property("Current logged user", std::string(FieldText(s.userName))));
    rows.push_back(Heading("Hardware"));
    rows.push_back(Property("Processor", ProcessorText(s.processorArchitecture, s.processorLevel)));
    rows.push_back(Property("Number of processors", Format("%u", s.processorCount)));
    rows.push_back(Property("Total physical memory", FormatByteSize(s.totalPhysical)));
    rows.push_back(Property("Available physical memory", FormatByteSize(s.availablePhysical)));
    rows.push_back(Property("Total page file", FormatByteSize(s.totalPageFile)));
    rows.push_back(Property("Available page file", FormatByteSize(s.availablePageFile)));
    rows.push_back(Property("Total virtual memory", FormatByteSize(s.totalVirtual)));
    rows.push_back(Property("Available virtual memory", FormatByteSize(s.availableVirtual)));
    rows.push_back(Property("TEMP directory", managerVersion
                                                  ? std::string(FieldText(s.tempDirectory))
                                                  : std::string("N/A")));
    rows.push_back(Heading("Software"));
    if (managerVersion) {
        // The version arrives multiplied by 100, so 250 shows as 2.500.
        rows.push_back(
            Property("Manager version", Float3(static_cast<float>(*managerVersion) * 0.01f)));
    }
    rows.push_back(Property("Operating system", s.platformId == 1 ? "Windows 95" : "Windows NT"));
    // A major version of 0 counts as not reported, and the row is left out instead of showing
    // something like 0.0. The build number below follows the same rule.
    if (s.majorVersion != 0) {
        rows.push_back(
            Property("Operating system version", Format("%d.%d", static_cast<int>(s.majorVersion),
                                                        static_cast<int>(s.minorVersion))));
    }
    if (s.buildNumber != 0) {
        rows.push_back(Property("Build number", Format("%u", s.buildNumber)));
    }
    const std::string_view extra = FieldText(s.osExtra);
    if (!extra.empty()) {
        rows.push_back(Property("OS Extra message", std::string(extra)));
    }
    return rows;
}

DetailRows ManagerStatusRows(const ManagerInfo& info, const TimeText& timeText) {
    return {
        Property("Boot Time", timeText(info.bootTime)),
        Property("Number of Jobs", Format("%d", info.jobs)),
        Property("Number of Servers", Format("%d", info.servers)),
        Property("Jobs serviced so far", Format("%d", info.jobsServiced)),
        Heading("Network"),
        Property("TCP requests serviced", Format("%u", info.tcpRequests)),
        Property("UDP requests serviced", Format("%u", info.udpRequests)),
        Property("Bad UDP packets", Format("%u", info.badUdpPackets)),
    };
}

// Handing over the version is what makes SystemRows produce the manager's form of the block.
DetailRows ManagerConfigurationRows(const ManagerInfo& info) {
    return SystemRows(info.system, info.versionTimes100);
}

// Works in two passes, because each share needs the fastest average of all servers first. With
// averages of 2 and 4 seconds the fastest is 2, so the rows show 100% and 50%. Rows keep the order
// of stats.
DetailRows ServerStatisticsRows(const std::vector<ServerJobStats>& stats, const QueueModel& model) {
    const DetailRows none = {Heading("Not Available")};
    // Both passes must use this same test. It keeps a frame count of 0 out of the divisions and an
    // id the model does not know out of the index into Servers().
    auto counts = [&](const ServerJobStats& s) {
        return s.frames != 0 && model.FindServerById(s.serverId) >= 0;
    };
    // A starting value above any average expected in practice; found records whether some server
    // came in below it.
    double fastest = 99999999.0;
    bool found = false;
    for (const ServerJobStats& s : stats) {
        if (counts(s)) {
            const double average = s.renderSeconds / s.frames;
            if (average < fastest) {
                fastest = average;
                found = true;
            }
        }
    }
    if (!found) {
        return none;
    }
    // With a fastest average of 0 the other servers would all show 0%. The floor leaves them a
    // small share: against 2 seconds, 0.0001 / 2 * 100 gives 0.005%.
    fastest = std::max(fastest, 0.0001);
    DetailRows rows;
    for (const ServerJobStats& s : stats) {
        if (!counts(s)) {
            continue;
        }
        const double average = s.renderSeconds / s.frames;
        // The statistics carry only the server's id, so its name is looked up in the model. The
        // index cannot be negative here, since counts() has just passed.
        const std::string name(
            FieldText(model.Servers()[static_cast<size_t>(model.FindServerById(s.serverId))].name));
        // an average of 0 has no share to show
        rows.push_back(
            Property(name, average > 0 ? Format("%.3f average seconds  -  %.3f%% overall", average,
                                                fastest / average * 100.0)
                                       : Format("%.3f average seconds  -  N/A overall", average)));
    }
    return rows;
}
