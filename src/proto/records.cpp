/*
 * Puts state codes into words and reads the text parts of records without leaving their bounds.
 * JobSubmitter and JobOutputs each check an offset from the record before using it on textArea,
 * and then search only the bytes that remain. The views they return point into the record, so it
 * must outlive them and stay unchanged meanwhile.
 */
#include "proto/records.h"

#include <cstring>

const char* JobStateText(uint16_t state) {
    switch (state) {
    case kJobComplete:
        return "Complete";
    case kJobActive:
        return "Active";
    case kJobInactive:
        return "Inactive";
    // The code comes off the wire, so any 16-bit value can reach this.
    default:
        return "Unknown State";
    }
}

const char* AssignmentStateText(int32_t state) {
    switch (state) {
    case kAssignedIdle:
        return "Assigned and idle for the moment";
    case kAssignedActive:
        return "Assigned and active";
    case kFailedRendering:
        return "Failed rendering";
    case kAssignedNotPresent:
        return "Assigned but not present";
    case kAssignedOutOfSchedule:
        return "Assigned but out of work schedule";
    case kAssignedOtherJob:
        return "Assigned but active with another job";
    case kExcludedFromJob:
        return "Excluded from Job";
    case kFailedConnection:
        return "Failed connection";
    default:
        return "";
    }
}

const std::vector<RenderOptionName>& RenderOptionNames() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<RenderOptionName> names = {
        {kOptVideoColorCheck, "Video Color Check"},
        {kOptForceTwoSided, "Force Two Sided"},
        {kOptRenderHidden, "Render Hidden Objects"},
        {kOptRenderAtmospheric, "Render Atmospheric Effects"},
        {kOptSuperBlack, "Super Black"},
        {kOptNthSerialNumbering, "Nth Serial Numbering"},
        {kOptDither256, "Dither 256"},
        {kOptDitherTrueColor, "Dither True Color"},
        {kOptRenderFields, "Render Fields"},
    };
    return names;
}

std::string_view FieldText(const char* field, size_t size) {
    const void* nul = std::memchr(field, '\0', size);
    size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size;
    return {field, n};
}

void SetFieldText(char* field, size_t size, std::string_view text) {
    // With a size of 0, size - 1 would wrap round to a huge length.
    if (size == 0) {
        return;
    }
    // Counts bytes: a text of 300 in a field of 260 keeps 259, and the memset below writes the
    // final NUL.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

std::string_view JobSubmitter(const JobRecord& job) {
    // Offset 1023 still leaves one byte to read, while 1024 or a negative one gives an empty view.
    int32_t offset = job.submitterOffset;
    if (offset < 0 || static_cast<size_t>(offset) >= kJobTextAreaSize) {
        return {};
    }
    return FieldText(job.textArea + offset, kJobTextAreaSize - static_cast<size_t>(offset));
}

std::vector<JobOutput> JobOutputs(const JobRecord& job) {
    std::vector<JobOutput> outputs;
    int32_t offset = job.outputsOffset;
    if (offset < 0 || static_cast<size_t>(offset) >= kJobTextAreaSize) {
        return outputs;
    }
    size_t at = static_cast<size_t>(offset);
    // Each entry takes at least 7 bytes (a one-character name, 2 more bytes, the float), so the
    // loop ends whatever the area holds.
    while (at < kJobTextAreaSize) {
        const char* start = job.textArea + at;
        const void* nul = std::memchr(start, '\0', kJobTextAreaSize - at);
        if (nul == nullptr) {
            break; // a name cut off by the end of the area
        }
        size_t length = static_cast<size_t>(static_cast<const char*>(nul) - start);
        if (length == 0) {
            break; // the empty name after the last entry
        }
        // name, its NUL, one byte not interpreted, float32 gamma
        size_t gammaAt = at + length + 2;
        if (gammaAt + sizeof(float) > kJobTextAreaSize) {
            break;
        }
        float gamma;
        // Copied bytewise because gammaAt depends on the name's length and need not be aligned for
        // a float.
        std::memcpy(&gamma, job.textArea + gammaAt, sizeof gamma);
        outputs.push_back({std::string_view(start, length), gamma});
        at = gammaAt + sizeof(float);
    }
    return outputs;
}
