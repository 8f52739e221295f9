#pragma once
// How the command line writes what the manager sent: names and texts are 8-bit of no known code
// page, and a JSON document must be UTF-8. Plain functions, no Qt.

#include "proto/records.h"

#include <cstdint>
#include <string>
#include <string_view>

// The window's rule for a name as shown: UTF-8 when the bytes are valid UTF-8, else Latin-1,
// so any bytes read as something. A name that holds U+FFFD (the replacement character) is taken
// as Latin-1 too, as the window takes it. Always valid UTF-8.
std::string DisplayText(std::string_view bytes);
// Whether DisplayText gives back the bytes as they are: when not, a JSON document carries the
// bytes beside the text.
bool DisplaysAsItself(std::string_view bytes);
// Two lower-case hex digits per byte: "caf" + "e9" for Latin-1 "café".
std::string HexBytes(std::string_view bytes);

// "2026-12-21 04:03:00": the calendar time as the command line writes it, the same whatever
// the locale; what the window shows in the locale's long format.
std::string CliTimeText(const SYSTEMTIME& t);
// The server id (an IPv4 address in host byte order) as a dotted address.
std::string DottedAddress(uint32_t serverId);
// A message made for a box (paragraphs apart) on one line, for standard error.
std::string OneLine(std::string_view text);
