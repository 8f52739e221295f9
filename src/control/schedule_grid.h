#pragma once
// The weekly grid of the server properties editor without its widgets: where the cells lie in
// the frame, which cell the pointer is on, what a drag or a day, hour or corner button
// selects, what Allow and Disallow write, and which priorities go back to the manager. The
// dialog paints what this says and feeds it the mouse in its own client coordinates.

#include "proto/query_records.h"

#include <cstdint>
#include <optional>
#include <vector>

// The rendering-priority radio buttons; a group's choice is the id of its checked button.
inline constexpr int kUnattendedHighId = 1003;
inline constexpr int kUnattendedLowId = 1004;
inline constexpr int kUnattendedStopId = 1005;
inline constexpr int kAttendedHighId = 1007;
inline constexpr int kAttendedLowId = 1008;
inline constexpr int kAttendedStopId = 1009;

// The button shown for a received priority: the group's High, Low or Stop id for 0, 1 or any
// other value. `highId` names the group.
int ChoiceForPriority(int32_t priority, int highId);
// What goes back to the manager for a choice: 0, 1, or 2 for anything but High and Low.
int32_t PriorityForChoice(int choice, int highId);

struct GridCell {
    int day = -1; // 0 Sunday to 6 Saturday
    int hour = -1;
    bool operator==(const GridCell&) const = default;
};

struct GridRgb {
    uint8_t red, green, blue;
    bool operator==(const GridRgb&) const = default;
};

struct GridRect {
    int x, y, width, height;
    bool operator==(const GridRect&) const = default;
};

// In pixels. The cells are drawn in the frame's client coordinates, inside its margin; the
// mouse is hit against a rectangle of the grid's size at the frame's own origin in the dialog,
// so the hit area sits the margin up and to the left of the bars, as it always has.
struct GridGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int rowHeight = 0;
    int barHeight = 0;
    int cellWidth = 0;
    int originX = 0; // the frame's top-left corner in the dialog's client coordinates
    int originY = 0;
};

class ScheduleGrid {
  public:
    ScheduleGrid();

    // Opening: the cells take the schedule's hours, nothing is selected or dragged, Allow and
    // Disallow are off, and each priority group chooses the button for its priority.
    void Load(const WeekSchedule& schedule);
    // From the frame's client size and its origin in the dialog.
    void SetGeometry(int clientWidth, int clientHeight, int originX, int originY);
    const GridGeometry& Geometry() const { return geometry_; }

    // The cell under a point of the dialog, or none outside the hit area (whose right and
    // bottom edges belong to it).
    std::optional<GridCell> CellAt(int x, int y) const;

    // --- the mouse, in the dialog's client coordinates ---
    // true when the press started a drag; the caller then holds the mouse until Release.
    bool Press(int x, int y);
    // true when the selection changed.
    bool Move(int x, int y);
    void Release() { dragging_ = false; }
    bool Dragging() const { return dragging_; }
    bool PointerInside() const { return pointerInside_; }
    GridCell Anchor() const { return anchor_; }
    GridCell Current() const { return current_; }

    // --- the buttons ---
    void SelectDay(int day);
    void SelectHour(int hour);
    void SelectAll();
    // Allow (kHourAllowed) or Disallow (kHourDisallowed) on every selected cell, which then
    // loses its mark.
    void Mark(uint8_t value);
    bool MarksEnabled() const { return marksEnabled_; }
    // A radio button's id becomes its group's choice; other ids are ignored.
    void Choose(int id);
    int AttendedChoice() const { return attendedChoice_; }
    int UnattendedChoice() const { return unattendedChoice_; }

    // --- what is drawn ---
    uint8_t Value(int day, int hour) const;
    bool Selected(int day, int hour) const;
    bool AnySelected() const;
    // White for a selected cell, else green for 1, red for 2 and blue for 0 or any value the
    // editor does not know.
    GridRgb CellColour(int day, int hour) const;
    // The bar of a cell, in the frame's client coordinates: the middle third of its row.
    GridRect CellBar(int day, int hour) const;
    // The x of each of the 23 hour separators and the y of each of the 6 day separators.
    std::vector<int> HourSeparators() const;
    std::vector<int> DaySeparators() const;

    // What OK sends: the cell values as they stand (an unknown value that was never marked
    // goes back as it came) and the priorities from the choices.
    WeekSchedule Result() const;

  private:
    void ClearSelection();
    void SelectRange(GridCell from, GridCell to);
    // What follows each redraw of the cells: a selected cell turns Allow and Disallow on.
    void Redrawn();

    static constexpr uint8_t kSelectedMark = 3;

    uint8_t values_[kDaysPerWeek][kHoursPerDay]{};
    uint8_t selection_[kDaysPerWeek][kHoursPerDay]{};
    GridGeometry geometry_;
    GridCell anchor_;
    GridCell current_;
    bool dragging_ = false;
    bool pointerInside_ = false;
    bool marksEnabled_ = false;
    int attendedChoice_ = -1;
    int unattendedChoice_ = -1;
};
