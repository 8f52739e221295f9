/*
 * Puts queue events and connection changes into words. Each kind of queue event becomes a part
 * with a title, a detail and a job; QueueNotice drops the kinds the preferences switch off and
 * joins the rest into one notice. Several events of a kind are told as a count with a shortened
 * list, a single one in full.
 */
#include "notify/notice_texts.h"

#include "details/formatters.h"
#include "proto/records.h"

namespace {

constexpr size_t kNamesShown = 3;

// One kind of event in words, with the job a click should select. Line leaves out the colon when
// there is no detail.
struct Part {
    std::string title;
    std::string detail;
    std::string job;
    std::string Line() const { return detail.empty() ? title : title + ": " + detail; }
};

std::string FramesWords(int64_t frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

Part CompletedPart(const std::vector<JobCompleted>& completed) {
    if (completed.size() == 1) {
        const JobCompleted& c = completed.front();
        std::string detail = FramesWords(c.frames);
        // A negative time would become a huge number in the unsigned conversion, so it is shown as
        // zero.
        if (c.elapsed) {
            detail +=
                " in " + FormatDuration(*c.elapsed < 0 ? 0 : static_cast<uint64_t>(*c.elapsed));
        }
        return {c.job + " completed", detail, c.job};
    }
    std::vector<std::string> names;
    names.reserve(completed.size());
    for (const JobCompleted& c : completed) {
        names.push_back(c.job);
    }
    return {std::to_string(completed.size()) + " jobs completed", NameList(names),
            completed.front().job};
}

// In a list of many: the log's error text when it gave one, else the state's own words.
std::string ShortReason(const ServerFailed& f) {
    // A reason whose error text is empty counts as none, or the item would end in empty brackets.
    if (f.reason && !f.reason->error.empty()) {
        return CutReason(f.reason->error, kReasonShown);
    }
    return AssignmentStateText(f.state);
}

Part FailedPart(const std::vector<ServerFailed>& failed) {
    if (failed.size() == 1) {
        const ServerFailed& f = failed.front();
        return {f.server + " failed on " + f.job,
                ServerFailureText(f.state, f.reason ? &*f.reason : nullptr), f.job};
    }
    std::vector<std::string> items;
    items.reserve(failed.size());
    for (const ServerFailed& f : failed) {
        items.push_back(f.server + " on " + f.job + " (" + ShortReason(f) + ")");
    }
    return {std::to_string(failed.size()) + " servers failed", NameList(items), failed.front().job};
}

// The status bar has one line: a transport's text of several lines is joined by spaces.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return text;
}

} // namespace

std::string NameList(const std::vector<std::string>& names) {
    // Four names are all shown, since "and 1 more" would only stand in for the last name. Five
    // give three names and "and 2 more".
    const size_t shown = names.size() <= kNamesShown + 1 ? names.size() : kNamesShown;
    std::string text;
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0) {
            // "and" comes before the last name only when the list is complete; a cut list keeps
            // the comma here and gets its "and" with the count below.
            text += i + 1 == shown && shown == names.size() ? " and " : ", ";
        }
        text += names[i];
    }
    if (shown < names.size()) {
        text += " and " + std::to_string(names.size() - shown) + " more";
    }
    return text;
}

std::string CutReason(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    // Three bytes are kept for the dots: with a limit of 40 the cut starts at byte 37. The text is
    // longer than the limit here, so text[end] is always a valid byte, the first one left out. A
    // limit below 3 gives just the dots.
    size_t end = limit >= 3 ? limit - 3 : 0;
    // a continuation byte (10xxxxxx) is inside a character: cut before its lead byte
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    while (end > 0 && text[end - 1] == ' ') {
        --end;
    }
    return std::string(text.substr(0, end)) + "...";
}

std::optional<Notice> QueueNotice(const QueueEvents& events, const Preferences& preferences) {
    std::vector<Part> parts;
    if (preferences.notifyServerFailed && !events.failed.empty()) {
        parts.push_back(FailedPart(events.failed));
    }
    if (preferences.notifyJobCompleted && !events.completed.empty()) {
        parts.push_back(CompletedPart(events.completed));
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    Notice n;
    n.kind = NoticeKind::Queue;
    // Failures were added first, so with both kinds present a click leads to the first failed job.
    n.job = parts.front().job;
    if (parts.size() == 1) {
        n.title = parts.front().title;
        n.body = parts.front().detail;
        n.line = parts.front().Line();
        return n;
    }
    // One failure and one completion give the title "r1 failed on Shot, Logo completed", a body
    // line for each, and the same two texts joined by "; " for the status bar.
    for (size_t i = 0; i < parts.size(); ++i) {
        n.title += (i > 0 ? ", " : "") + parts[i].title;
        n.body += (i > 0 ? "\n" : "") + parts[i].Line();
        n.line += (i > 0 ? "; " : "") + parts[i].Line();
    }
    return n;
}

std::optional<Notice> ConnectionLostNotice(std::string_view manager, std::string_view error,
                                           const Preferences& preferences) {
    if (!preferences.notifyConnectionLost) {
        return std::nullopt;
    }
    Notice n;
    n.kind = NoticeKind::ConnectionLost;
    n.title = "Connection to " + std::string(manager) + " lost";
    n.body = std::string(error);
    // Only the status line is flattened; the body keeps the line breaks of the error. An empty
    // error leaves the title alone, without a colon.
    n.line = OneLine(n.body.empty() ? n.title : n.title + ": " + n.body);
    return n;
}

std::optional<Notice> ConnectionRestoredNotice(std::string_view manager,
                                               const Preferences& preferences) {
    if (!preferences.notifyConnectionLost) {
        return std::nullopt;
    }
    Notice n;
    n.kind = NoticeKind::ConnectionRestored;
    n.title = "Connection to " + std::string(manager) + " restored";
    n.line = n.title;
    return n;
}
