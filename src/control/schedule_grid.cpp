/*
 * Holds the state of a week of hours being edited and does the arithmetic between pixels and
 * cells. SetGeometry must run before hit tests or drawing positions mean anything, and Load puts
 * every piece of editing state back to its start. Mouse and button calls change only the
 * selection; Mark then copies a value into the selected cells and drops the selection. Result
 * packs the cells and the two priority choices back into a schedule.
 */
#include "schedule_grid.h"

#include <algorithm>
#include <cstring>

int ChoiceForPriority(int32_t priority, int highId) {
    // Relies on each group's ids running High, Low, Stop without a gap. For the attended group,
    // priority 1 gives 1007 + 1 = 1008, and an unknown 7 gives 1009.
    return priority == kPriorityHigh ? highId : priority == kPriorityLow ? highId + 1 : highId + 2;
}

int32_t PriorityForChoice(int choice, int highId) {
    // Not a full inverse of ChoiceForPriority: a received 7 shows as Stop and goes back as 2. The
    // initial choice of -1 also ends up as Stop.
    return choice == highId ? kPriorityHigh : choice == highId + 1 ? kPriorityLow : kPriorityStop;
}

ScheduleGrid::ScheduleGrid() = default;

void ScheduleGrid::Load(const WeekSchedule& schedule) {
    // The size comes from values_, so the schedule's hours must keep the same layout of days by
    // hours, one byte each.
    std::memcpy(values_, schedule.hours, sizeof values_);
    ClearSelection();
    anchor_ = current_ = GridCell{};
    dragging_ = false;
    pointerInside_ = false;
    marksEnabled_ = false;
    attendedChoice_ = ChoiceForPriority(schedule.attendedPriority, kAttendedHighId);
    unattendedChoice_ = ChoiceForPriority(schedule.unattendedPriority, kUnattendedHighId);
}

void ScheduleGrid::SetGeometry(int clientWidth, int clientHeight, int originX, int originY) {
    GridGeometry& g = geometry_;
    g.left = 2;
    g.top = 2;
    // Two pixels of margin on each side. A client area of 500 by 214 gives a grid of 496 by 210,
    // rows of 30 and bars of 10.
    g.width = clientWidth - 4;
    g.height = clientHeight - 4;
    g.rowHeight = g.height / kDaysPerWeek;
    g.barHeight = g.rowHeight / 3;
    // 23 one-pixel separators share the width with the 24 cells
    g.cellWidth = (g.width - (kHoursPerDay - 1)) / kHoursPerDay;
    g.originX = originX;
    g.originY = originY;
}

std::optional<GridCell> ScheduleGrid::CellAt(int x, int y) const {
    const GridGeometry& g = geometry_;
    if (x < g.originX || x > g.originX + g.width || y < g.originY || y > g.originY + g.height) {
        return std::nullopt;
    }
    // The +2 keeps the far edges, which belong to the hit area, on the last day and hour.
    const double down = static_cast<double>(y - g.originY) / (g.height + 2);
    const double across = static_cast<double>(x - g.originX) / (g.width + 2);
    return GridCell{static_cast<int>(down * kDaysPerWeek), static_cast<int>(across * kHoursPerDay)};
}

bool ScheduleGrid::Press(int x, int y) {
    const auto cell = CellAt(x, y);
    if (!cell) {
        return false;
    }
    anchor_ = current_ = *cell;
    ClearSelection();
    Redrawn();
    selection_[cell->day][cell->hour] = kSelectedMark;
    marksEnabled_ = true;
    dragging_ = true;
    return true;
}

bool ScheduleGrid::Move(int x, int y) {
    const auto cell = CellAt(x, y);
    // Kept up to date even when no drag is on, so it has to come before the early return.
    pointerInside_ = cell.has_value();
    if (!dragging_ || !cell || *cell == current_) {
        return false;
    }
    // The range is rebuilt from the anchor on each move, so dragging back towards it shrinks the
    // selection. Leaving the grid returns earlier and keeps the last range.
    ClearSelection();
    SelectRange(anchor_, *cell);
    Redrawn();
    current_ = *cell;
    return true;
}

void ScheduleGrid::SelectDay(int day) {
    if (day < 0 || day >= kDaysPerWeek) {
        return;
    }
    ClearSelection();
    SelectRange({day, 0}, {day, kHoursPerDay - 1});
    Redrawn();
}

void ScheduleGrid::SelectHour(int hour) {
    if (hour < 0 || hour >= kHoursPerDay) {
        return;
    }
    ClearSelection();
    SelectRange({0, hour}, {kDaysPerWeek - 1, hour});
    Redrawn();
}

void ScheduleGrid::SelectAll() {
    // No clearing first, since this range covers every cell.
    SelectRange({0, 0}, {kDaysPerWeek - 1, kHoursPerDay - 1});
    Redrawn();
}

void ScheduleGrid::Mark(uint8_t value) {
    for (int d = 0; d < kDaysPerWeek; ++d) {
        for (int h = 0; h < kHoursPerDay; ++h) {
            if (selection_[d][h] != 0) {
                values_[d][h] = value;
                // Dropping the mark with the write makes the new value's colour show at once, as
                // CellColour puts selection before value.
                selection_[d][h] = 0;
            }
        }
    }
    Redrawn();
    // Redrawn can only switch the flag on, so switching it off is done here, once no cell is
    // selected.
    marksEnabled_ = false;
}

void ScheduleGrid::Choose(int id) {
    // The two id ranges do not touch: 1006 lies between them and changes neither choice.
    if (id >= kUnattendedHighId && id <= kUnattendedStopId) {
        unattendedChoice_ = id;
    } else if (id >= kAttendedHighId && id <= kAttendedStopId) {
        attendedChoice_ = id;
    }
}

uint8_t ScheduleGrid::Value(int day, int hour) const {
    // No range check; day must be 0 to 6 and hour 0 to 23, as for Selected, CellColour and
    // CellBar.
    return values_[day][hour];
}

bool ScheduleGrid::Selected(int day, int hour) const {
    return selection_[day][hour] != 0;
}

bool ScheduleGrid::AnySelected() const {
    const auto* first = &selection_[0][0];
    // Treats the table as one run of 7 * 24 = 168 elements; sizeof serves as the count only
    // because an element is one byte.
    return std::any_of(first, first + sizeof selection_, [](uint8_t s) { return s != 0; });
}

GridRgb ScheduleGrid::CellColour(int day, int hour) const {
    if (Selected(day, hour)) {
        return {255, 255, 255};
    }
    switch (values_[day][hour]) {
    case kHourAllowed:
        return {0, 255, 0};
    case kHourDisallowed:
        return {255, 0, 0};
    default:
        return {0, 0, 255};
    }
}

GridRect ScheduleGrid::CellBar(int day, int hour) const {
    const GridGeometry& g = geometry_;
    // The + 1 leaves room for the separator. With cells 19 wide, hour 2 starts at 2 + 2 * 20 = 42.
    return {g.left + hour * (g.cellWidth + 1), g.top + day * (g.rowHeight + 1) + g.barHeight,
            g.cellWidth, g.barHeight};
}

std::vector<int> ScheduleGrid::HourSeparators() const {
    const GridGeometry& g = geometry_;
    std::vector<int> xs;
    for (int i = 1; i < kHoursPerDay; ++i) {
        // The pixel just right of the preceding cell: with cells 19 wide, hour 0 covers 2 to 20
        // and the first separator is at 21.
        xs.push_back(g.left + i * (g.cellWidth + 1) - 1);
    }
    return xs;
}

std::vector<int> ScheduleGrid::DaySeparators() const {
    static constexpr int kNudge[kDaysPerWeek] = {0, -2, -2, -1, -1, 0, 0};
    const GridGeometry& g = geometry_;
    std::vector<int> ys;
    for (int i = 1; i < kDaysPerWeek; ++i) {
        // Multiplying before dividing spreads the rounding over the week instead of adding it up
        // row by row. With a height of 210 the first line lies at 2 + 30 - 2 = 30; entry 0 of the
        // table is not used.
        ys.push_back(g.top + (i * g.height) / kDaysPerWeek + kNudge[i]);
    }
    return ys;
}

WeekSchedule ScheduleGrid::Result() const {
    WeekSchedule out{};
    std::memcpy(out.hours, values_, sizeof out.hours);
    out.attendedPriority = PriorityForChoice(attendedChoice_, kAttendedHighId);
    out.unattendedPriority = PriorityForChoice(unattendedChoice_, kUnattendedHighId);
    return out;
}

void ScheduleGrid::ClearSelection() {
    std::memset(selection_, 0, sizeof selection_);
}

void ScheduleGrid::SelectRange(GridCell from, GridCell to) {
    // Sorting the corners lets a drag run in any direction: from day 1, hour 5 to day 3, hour 2
    // selects days 1 to 3 and hours 2 to 5, 12 cells.
    const auto [d0, d1] = std::minmax(from.day, to.day);
    const auto [h0, h1] = std::minmax(from.hour, to.hour);
    for (int d = d0; d <= d1; ++d) {
        for (int h = h0; h <= h1; ++h) {
            selection_[d][h] = kSelectedMark;
        }
    }
}

void ScheduleGrid::Redrawn() {
    if (AnySelected()) {
        marksEnabled_ = true;
    }
}
