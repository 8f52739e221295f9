#pragma once
// How far a load of the queue has come, for whoever shows it (a status bar's progress bar).

#include <cstdint>
#include <string_view>

class LoadProgress {
  public:
    virtual ~LoadProgress() = default;
    // A load begins: a progress bar beside `text`.
    virtual void Start(std::string_view text) = 0;
    virtual void SetText(std::string_view text) = 0;
    // Range 0..upper; the upper bound travels as a 16-bit value.
    virtual void SetRange(uint16_t upper) = 0;
    virtual void SetPosition(int position) = 0;
    // The load is over: the idle text, and no more bar.
    virtual void Done(std::string_view idleText) = 0;
};
