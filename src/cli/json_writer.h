#pragma once
// One JSON document, written as it is built: compact, on one line, ended by a line break, so
// that a stream of them (`log --follow --json`) is one document per line.
//
// Texts from the manager are 8-bit: Text() writes them by the window's rule (DisplayText), and
// Name() and Field() also keep the raw bytes of a text that rule changes, under the key followed
// by "Bytes", as hex. What a script reads back is then always the manager's own bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
  public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The key of the next value, inside an object; keys are this program's own ASCII words.
    JsonWriter& Key(std::string_view key);

    JsonWriter& Text(std::string_view eightBit);
    JsonWriter& Int(int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // key: the name as text, and, when the text is not the name's own bytes, key + "Bytes":
    // the bytes in hex.
    JsonWriter& Name(std::string_view key, std::string_view bytes);
    // key: the number, or null when there is none.
    JsonWriter& Field(std::string_view key, std::optional<int64_t> value);
    // key: the text by the same rule, with key + "Bytes" beside it where needed, as Name.
    JsonWriter& Field(std::string_view key, std::string_view eightBit);

    // The document, with its line break. Every object and array must be closed.
    std::string Take();

  private:
    void BeforeValue();
    void Quoted(std::string_view utf8);

    std::string out_;
    // Per open object or array: whether it has a member yet.
    std::vector<bool> filled_;
    bool afterKey_ = false;
};
