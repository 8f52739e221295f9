#pragma once
// The details list's rows as the command line writes them: a property row as its label, a tab
// and its value; a heading alone on its line. In JSON each row is an object: "label" and
// "value", or "label" and "heading": true.

#include "cli/json_writer.h"
#include "details/tab_fills.h"

#include <string>

namespace cli {

void AppendRowText(std::string& text, const DetailRow& row);
void WriteRowJson(JsonWriter& json, const DetailRow& row);

} // namespace cli
