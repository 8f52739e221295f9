#pragma once
// What every benchmark here times with: medians of repeated runs, so one slow run on a busy
// machine does not move a ratio.

#include <algorithm>
#include <chrono>
#include <vector>

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The median time of `rounds` runs of f, in seconds.
template <typename F>
double MedianTime(int rounds, F&& f) {
    std::vector<double> runs;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        runs.push_back(Seconds(std::chrono::steady_clock::now() - t0));
    }
    return Median(runs);
}
