/*
 * Appends JSON straight to one string, with no tree kept in memory. Each value or key first passes
 * through BeforeValue, which places the commas from a stack holding one flag per open container.
 * Calls must nest properly, as only the stack is tracked and nothing checks the structure.
 */
#include "json_writer.h"

#include "cli_text.h"

#include <cstdio>

// In [1,2] the first value finds the flag false and sets it, and the second finds it true and adds
// the comma. A value after a key gets none, as Key has already been through here.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!filled_.empty()) {
        if (filled_.back()) {
            out_ += ',';
        }
        filled_.back() = true;
    }
}

void JsonWriter::Quoted(std::string_view utf8) {
    out_ += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out_ += escape;
            } else {
                out_ += c;
            }
        }
    }
    out_ += '"';
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    out_ += '{';
    filled_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out_ += '}';
    filled_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    out_ += '[';
    filled_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out_ += ']';
    filled_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    Quoted(key);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Text(std::string_view eightBit) {
    BeforeValue();
    Quoted(DisplayText(eightBit));
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::Name(std::string_view key, std::string_view bytes) {
    Key(key).Text(bytes);
    // The hex copy is a second key in the same object, so Name must be called inside an object,
    // not an array.
    if (!DisplaysAsItself(bytes)) {
        Key(std::string(key) + "Bytes");
        BeforeValue();
        Quoted(HexBytes(bytes));
    }
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view key, std::optional<int64_t> value) {
    Key(key);
    return value ? Int(*value) : Null();
}

JsonWriter& JsonWriter::Field(std::string_view key, std::string_view eightBit) {
    return Name(key, eightBit);
}

std::string JsonWriter::Take() {
    std::string done = std::move(out_);
    done += '\n';
    // A moved-from string has unspecified contents, so it is cleared before the writer starts
    // another document.
    out_.clear();
    filled_.clear();
    afterKey_ = false;
    return done;
}
