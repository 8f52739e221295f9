/*
 * Turns raw bytes and numbers into text for the terminal and for JSON. SequenceAt decodes one
 * UTF-8 sequence at a time; DisplaysAsItself walks a whole text with it, and DisplayText uses that
 * verdict to copy the bytes or convert all of them from Latin-1. The remaining functions are
 * independent formatters that keep no state.
 */
#include "cli_text.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not a well-formed one; `code`
// gets the code point.
size_t SequenceAt(std::string_view s, size_t at, uint32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t min = 0;
    // Leads 0xC0 and 0xC1 could only begin overlong forms and those above 0xF4 only code points
    // past U+10FFFF, so they fall to the last branch, as does a stray continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > s.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 << 6 | 0x29 =
        // 0xE9.
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    // `min` rejects overlong forms the lead byte alone does not show: E0 80 80 decodes to 0, below
    // 0x800. Surrogates are no characters in UTF-8 either.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

// Valid UTF-8 without U+FFFD: the bytes the window shows as UTF-8.
bool DisplaysAsItself(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        uint32_t code = 0;
        const size_t n = SequenceAt(bytes, at, code);
        if (n == 0 || code == 0xFFFD) {
            return false;
        }
        at += n;
    }
    return true;
}

std::string DisplayText(std::string_view bytes) {
    if (DisplaysAsItself(bytes)) {
        return std::string(bytes);
    }
    // One malformed byte makes the whole text Latin-1, including sequences that are valid by
    // themselves. Each byte gives at most two, hence the reserve; 0xE9 becomes C3 A9.
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | b >> 6);
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

std::string HexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside kDigits
        // without this cast.
        const auto b = static_cast<unsigned char>(c);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

std::string CliTimeText(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.wYear},
                  unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                  unsigned{t.wSecond});
    return text;
}

std::string DottedAddress(uint32_t serverId) {
    // The highest byte comes first: 0x01020304 is written as 1, 2, 3 and 4 between the dots.
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (serverId >> 24) & 0xFF,
                  (serverId >> 16) & 0xFF, (serverId >> 8) & 0xFF, serverId & 0xFF);
    return text;
}

std::string OneLine(std::string_view text) {
    std::string line;
    bool blank = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        // A break is only written when more text follows, so leading and trailing ones vanish and
        // a run of them, "\r\n" included, counts once. "Job lost\n\nTry again" becomes "Job lost.
        // Try again"; after "Delete it?" only the blank is added.
        if (blank && !line.empty() && line.back() != ' ') {
            // paragraphs of a box run on as sentences
            if (std::string_view(".!?:;").find(line.back()) == std::string_view::npos) {
                line += '.';
            }
            line += ' ';
        }
        blank = false;
        line += c;
    }
    return line;
}
