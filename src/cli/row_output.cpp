/*
 * Turns one row into text or JSON, adding to the buffer or writer the caller passes, so many rows
 * can be gathered before one print.
 */
#include "row_output.h"

namespace cli {

void AppendRowText(std::string& text, const DetailRow& row) {
    text += row.label;
    if (!row.heading) {
        text += '\t';
        text += row.value;
    }
    text += '\n';
}

void WriteRowJson(JsonWriter& json, const DetailRow& row) {
    json.BeginObject().Field("label", row.label);
    if (row.heading) {
        json.Key("heading").Bool(true);
    } else {
        json.Field("value", row.value);
    }
    json.EndObject();
}

} // namespace cli
