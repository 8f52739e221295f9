#pragma once
// The file names the report command offers and remembers. A job's name is the manager's
// text, so the name offered for its report is made safe the way its log cache's name is.

#include <string>
#include <string_view>

// The job's name made a plain file name, then ".txt".
std::string ReportFileName(std::string_view jobName);
// `name` in `folder`, joined by a "/" unless the folder ends in one; `name` alone when the
// folder is empty.
std::string JoinReportPath(const std::string& folder, const std::string& name);
// The folder part of `path` with its trailing "/", or empty when it has none: what the
// settings remember as the folder of the last report.
std::string ReportFolder(const std::string& path);
