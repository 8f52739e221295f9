#pragma once
// A load's progress display that shows nothing, for tests that load a queue without a window.

#include "net/load_progress.h"

class NullProgress : public LoadProgress {
    void Start(std::string_view) override {}
    void SetText(std::string_view) override {}
    void SetRange(uint16_t) override {}
    void SetPosition(int) override {}
    void Done(std::string_view) override {}
};
