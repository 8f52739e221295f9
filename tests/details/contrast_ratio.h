#pragma once
// The contrast ratio of two colours by the accessibility guidelines' formula, worked out here on
// its own so that the colours the lists choose are checked against it rather than against
// themselves.

#include <QColor>

#include <algorithm>
#include <cmath>

inline double Luminance(const QColor& c) {
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

inline double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
