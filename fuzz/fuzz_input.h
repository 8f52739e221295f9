#pragma once
// A fuzz input read as the fields a target needs. Bytes that run out read as zero, so every
// input, however short, gives every field and reaches the code under test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : rest_(data, size) {}

    std::span<const uint8_t> Take(size_t n) {
        n = std::min(n, rest_.size());
        const std::span<const uint8_t> out = rest_.first(n);
        rest_ = rest_.subspan(n);
        return out;
    }
    template <typename T>
    T Value() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        const std::span<const uint8_t> bytes = Take(sizeof value);
        if (!bytes.empty()) {
            std::memcpy(&value, bytes.data(), bytes.size());
        }
        return value;
    }
    uint8_t Byte() { return Value<uint8_t>(); }
    // Up to `limit` bytes, ended early by a NUL, which is taken but not part of the text: the
    // way a name comes out of a fixed field.
    std::string_view Text(size_t limit) {
        const std::span<const uint8_t> window = rest_.first(std::min(limit, rest_.size()));
        const auto nul = std::find(window.begin(), window.end(), uint8_t{0});
        const size_t n = static_cast<size_t>(nul - window.begin());
        const std::string_view text(reinterpret_cast<const char*>(window.data()), n);
        Take(nul == window.end() ? n : n + 1);
        return text;
    }
    std::span<const uint8_t> Rest() { return Take(rest_.size()); }
    size_t Left() const { return rest_.size(); }

  private:
    std::span<const uint8_t> rest_;
};
