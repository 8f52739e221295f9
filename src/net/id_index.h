#pragma once
// Server id (or job tree item) to the first table index that carries it: an open-addressing
// table, because the load and the tree rebuild look an id up for each of half a million entries
// and a node-based map spends that time chasing pointers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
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

// Name to the first index that carries it, for names the caller keeps (job names live in their
// records): the table holds only hashes and indices, so building it for thousands of jobs is one
// allocation rather than a node and a string per job. `nameOf(index)` gives an index's name.
class NameIndex {
  public:
    template <typename NameOf>
    void Build(size_t count, NameOf&& nameOf) {
        size_t size = 64;
        while (size < count * 2) {
            size *= 2;
        }
        slots_.assign(size, Slot{});
        for (size_t i = 0; i < count; ++i) {
            const std::string_view name = nameOf(static_cast<int>(i));
            Slot& s = slots_[SlotOf(name, nameOf)];
            if (s.index < 0) {
                s = {Hash(name), static_cast<int>(i)};
            }
        }
    }
    template <typename NameOf>
    int Find(std::string_view name, NameOf&& nameOf) const {
        return slots_.empty() ? -1 : slots_[SlotOf(name, nameOf)].index;
    }
    void Clear() { slots_.clear(); }

  private:
    struct Slot {
        size_t hash = 0;
        int index = -1; // -1 = empty
    };
    static size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
    // The slot holding `name`, or the empty one where it would go.
    template <typename NameOf>
    size_t SlotOf(std::string_view name, NameOf& nameOf) const {
        const size_t hash = Hash(name);
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& s = slots_[at];
            if (s.index < 0 || (s.hash == hash && nameOf(s.index) == name)) {
                return at;
            }
        }
    }

    std::vector<Slot> slots_;
};
