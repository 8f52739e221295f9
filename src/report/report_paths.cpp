/*
 * Makes report file names from job names, and joins or splits paths by their "/" alone.
 */
#include "report_paths.h"

#include "net/log_cache.h"

std::string ReportFileName(std::string_view jobName) {
    std::string name = JobLogFileName(jobName);
    constexpr std::string_view kLog = ".log";
    // Relies on JobLogFileName ending in ".log": a result under four characters would wrap the
    // size around.
    name.resize(name.size() - kLog.size());
    return name + ".txt";
}

std::string JoinReportPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string ReportFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
