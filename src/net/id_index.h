#pragma once
// Server id to the first table index that carries it: an open-addressing table, because the
// load and the tree rebuild look an id up for each of half a million entries and a node-based
// map spends that time chasing pointers.

#include <cstddef>
#include <cstdint>
#include <vector>

class IdIndex {
  public:
    // Keeps the first index given for an id, as a first-match scan would find it.
    void Insert(uint32_t id, int index) {
        if ((count_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        if (Place(id, index)) {
            ++count_;
        }
    }
    int Find(uint32_t id) const {
        if (slots_.empty()) {
            return -1;
        }
        const size_t mask = slots_.size() - 1;
        for (size_t at = Hash(id) & mask;; at = (at + 1) & mask) {
            const Slot& s = slots_[at];
            if (s.index < 0) {
                return -1;
            }
            if (s.id == id) {
                return s.index;
            }
        }
    }
    void Clear() {
        slots_.clear();
        count_ = 0;
    }

  private:
    struct Slot {
        uint32_t id = 0;
        int index = -1; // -1 = empty
    };
    static size_t Hash(uint32_t id) { return (id * 0x9E3779B1u) ^ (id >> 16); }
    // false when the id was there already
    bool Place(uint32_t id, int index) {
        const size_t mask = slots_.size() - 1;
        for (size_t at = Hash(id) & mask;; at = (at + 1) & mask) {
            Slot& s = slots_[at];
            if (s.index < 0) {
                s = {id, index};
                return true;
            }
            if (s.id == id) {
                return false;
            }
        }
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        for (const Slot& s : old) {
            if (s.index >= 0) {
                Place(s.id, s.index);
            }
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};
