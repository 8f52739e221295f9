// The schedule grid without its dialog: geometry, hit-testing at the edges, drag rectangles,
// the buttons, and what goes back to the manager.

#include "control/schedule_grid.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using Cells = std::set<std::pair<int, int>>; // (day, hour)

// A frame of 250 x 110 client pixels at (100, 50) in the dialog: grid 246 x 106, rows of 15,
// bars of 5, cells of 9 (every division drops a remainder).
class Grid : public ::testing::Test {
  protected:
    // The two offsets differ and are not zero, so a hit test that ignored the origin or swapped
    // the axes would miss the expected cells.
    static constexpr int kX = 100;
    static constexpr int kY = 50;
    void SetUp() override {
        grid.Load(WeekSchedule{});
        grid.SetGeometry(250, 110, kX, kY);
    }
    // The middle of a cell's slice of the hit area.
    static std::pair<int, int> At(int day, int hour) {
        // The hit area is divided as 248 by 108, two more than the grid each way. Doubling the
        // divisor gives the middle of a slice: day 2, hour 5 is x = 100 + 11 * 248 / 48 = 156 and
        // y = 50 + 5 * 108 / 14 = 88.
        return {kX + (2 * hour + 1) * 248 / 48, kY + (2 * day + 1) * 108 / 14};
    }
    void Press(int day, int hour) {
        auto [x, y] = At(day, hour);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(grid.Press(x, y));
    }
    void MoveTo(int day, int hour) {
        auto [x, y] = At(day, hour);
        grid.Move(x, y);
    }
    // Reads back the whole grid, so a stray selected cell outside the expected rectangle fails the
    // comparison too.
    Cells Selection() const {
        Cells out;
        for (int d = 0; d < kDaysPerWeek; ++d) {
            for (int h = 0; h < kHoursPerDay; ++h) {
                if (grid.Selected(d, h)) {
                    out.insert({d, h});
                }
            }
        }
        return out;
    }
    // Both corners are included, so equal corners give one cell. The first must not exceed the
    // second on either axis, or the set comes out empty.
    static Cells Rect(int d0, int h0, int d1, int h1) {
        Cells out;
        for (int d = d0; d <= d1; ++d) {
            for (int h = h0; h <= h1; ++h) {
                out.insert({d, h});
            }
        }
        return out;
    }
    ScheduleGrid grid;
};

TEST_F(Grid, GeometryDropsEveryRemainder) {
    const GridGeometry& g = grid.Geometry();
    EXPECT_EQ(g.left, 2);
    EXPECT_EQ(g.top, 2);
    EXPECT_EQ(g.width, 246);
    EXPECT_EQ(g.height, 106);
    EXPECT_EQ(g.rowHeight, 15);
    EXPECT_EQ(g.barHeight, 5);
    EXPECT_EQ(g.cellWidth, 9);
    // Separators lie between the 24 columns, hence 23 of them, 10 pixels apart on average: 11 + 22
    // * 10 = 231.
    EXPECT_EQ(grid.HourSeparators().front(), 11);
    EXPECT_EQ(grid.HourSeparators().back(), 231);
    EXPECT_EQ(grid.HourSeparators().size(), 23u);
    // These match k * 108 / 7 with the remainder dropped each time, not multiples of the row
    // height: the third is 324 / 7 = 46, where 3 * 15 would give 45.
    EXPECT_EQ(grid.DaySeparators(), (std::vector<int>{15, 30, 46, 61, 77, 92}));
    EXPECT_EQ(grid.CellBar(0, 0), (GridRect{2, 7, 9, 5}));
    // From the first bar, 23 columns of 10 give x = 2 + 230 = 232 and 6 rows of 16 give y = 7 + 96
    // = 103. The bar ends at 108, the grid's bottom edge, 2 + 106.
    EXPECT_EQ(grid.CellBar(6, 23), (GridRect{232, 103, 9, 5}));
}

// Offsets 0 to 246 across and 0 to 106 down count as inside. Scaling by 248 keeps the last one in
// range: 246 * 24 / 248 is 23. Likewise 10 * 24 / 248 is 0 and 11 * 24 / 248 is 1, the slice edge
// tested below.
TEST_F(Grid, HitAreaIncludesBothEndsAndNeverRunsPastTheGrid) {
    struct Case {
        int x, y;
        std::optional<GridCell> cell;
    } cases[] = {
        {kX, kY, GridCell{0, 0}},
        {kX + 246, kY, GridCell{0, 23}},
        {kX, kY + 106, GridCell{6, 0}},
        {kX + 246, kY + 106, GridCell{6, 23}},
        {kX + 10, kY + 15, GridCell{0, 0}}, // last pixels of the first slices
        {kX + 11, kY + 16, GridCell{1, 1}}, // first pixels of the second
        {kX + 124, kY + 54, GridCell{3, 12}},
        {kX - 1, kY, std::nullopt},
        {kX, kY - 1, std::nullopt},
        {kX + 247, kY + 106, std::nullopt},
        {kX + 246, kY + 107, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = grid.CellAt(c.x, c.y);
        EXPECT_EQ(got, c.cell) << c.x << "," << c.y;
    }
    EXPECT_FALSE(grid.Press(kX + 247, kY));
    EXPECT_FALSE(grid.Dragging());
    EXPECT_TRUE(Selection().empty());
}

TEST_F(Grid, DragSelectsTheRectangleInEveryDirection) {
    struct Case {
        int day, hour;
        Cells expected;
    } cases[] = {
        {4, 9, Rect(2, 5, 4, 9)}, // down and right
        {0, 9, Rect(0, 5, 2, 9)}, // up and right
        {4, 1, Rect(2, 1, 4, 5)}, // down and left
        {0, 1, Rect(0, 1, 2, 5)}, // up and left
    };
    for (const Case& c : cases) {
        // From the second pass on, the previous rectangle is still selected, so the check after
        // this also proves that a new press replaces it.
        Press(2, 5);
        EXPECT_EQ(Selection(), Rect(2, 5, 2, 5));
        MoveTo(c.day, c.hour);
        EXPECT_EQ(Selection(), c.expected) << c.day << "," << c.hour;
        // Current keeps the cell under the pointer, even where it lies above or left of the anchor
        // and the rectangle's corners are swapped.
        EXPECT_EQ(grid.Current(), (GridCell{c.day, c.hour}));
        grid.Release();
    }
}

TEST_F(Grid, DragOutsideKeepsTheRectangleAndComesBackToTheSameAnchor) {
    Press(1, 3);
    MoveTo(3, 6);
    grid.Move(kX - 5, kY + 200);
    EXPECT_FALSE(grid.PointerInside());
    EXPECT_EQ(Selection(), Rect(1, 3, 3, 6));
    // The rectangle is rebuilt from the anchor (1, 3), so the rows and columns reached earlier
    // towards (3, 6) drop out.
    MoveTo(0, 0);
    EXPECT_TRUE(grid.PointerInside());
    EXPECT_EQ(Selection(), Rect(0, 0, 1, 3));
    MoveTo(1, 3); // back on the anchor
    EXPECT_EQ(Selection(), Rect(1, 3, 1, 3));
    grid.Release();
    MoveTo(5, 20); // no button held: nothing changes
    EXPECT_EQ(Selection(), Rect(1, 3, 1, 3));
    EXPECT_EQ(grid.Anchor(), (GridCell{1, 3}));
}

TEST_F(Grid, ButtonsSelectAndMark) {
    EXPECT_FALSE(grid.MarksEnabled());
    Press(0, 0);
    EXPECT_TRUE(grid.MarksEnabled());
    MoveTo(2, 4);
    grid.Release();
    grid.SelectDay(5); // replaces the dragged selection
    EXPECT_EQ(Selection(), Rect(5, 0, 5, 23));
    grid.SelectHour(7);
    EXPECT_EQ(Selection(), Rect(0, 7, 6, 7));
    // Marking uses up the selection, which in turn disables the mark buttons until something is
    // selected again.
    grid.Mark(kHourDisallowed);
    EXPECT_FALSE(grid.MarksEnabled());
    EXPECT_TRUE(Selection().empty());

    grid.SelectAll();
    EXPECT_TRUE(grid.MarksEnabled());
    // Hour 7 was just disallowed and would draw red; white shows that selection takes precedence.
    EXPECT_EQ(grid.CellColour(3, 7), (GridRgb{255, 255, 255})); // the mark wins over the value
    grid.Mark(kHourAllowed);
    const WeekSchedule sent = grid.Result();
    for (int d = 0; d < kDaysPerWeek; ++d) {
        for (int h = 0; h < kHoursPerDay; ++h) {
            ASSERT_EQ(sent.hours[d][h], kHourAllowed) << d << "," << h;
        }
    }
}

TEST_F(Grid, UnknownValuesDrawBlueAndGoBackUnlessMarked) {
    WeekSchedule in{};
    in.hours[0][0] = kHourAllowed;
    in.hours[0][1] = kHourDisallowed;
    in.hours[0][2] = 7;
    in.hours[0][3] = 255;
    in.hours[4][4] = 9;
    grid.Load(in);
    EXPECT_EQ(grid.CellColour(0, 0), (GridRgb{0, 255, 0}));
    EXPECT_EQ(grid.CellColour(0, 1), (GridRgb{255, 0, 0}));
    EXPECT_EQ(grid.CellColour(0, 2), (GridRgb{0, 0, 255}));
    EXPECT_EQ(grid.CellColour(0, 3), (GridRgb{0, 0, 255}));
    // This cell was never assigned, so the value a fresh WeekSchedule holds is drawn as unknown as
    // well.
    EXPECT_EQ(grid.CellColour(1, 0), (GridRgb{0, 0, 255}));
    Press(4, 4);
    grid.Release();
    grid.Mark(kHourAllowed);
    const WeekSchedule out = grid.Result();
    EXPECT_EQ(out.hours[0][2], 7);
    EXPECT_EQ(out.hours[0][3], 255);
    EXPECT_EQ(out.hours[4][4], kHourAllowed);
}

// Values 0, 1 and 2 each have a button in both groups. Other values select the third button and go
// back as 2, so a received 7 is not preserved, unlike an unknown hour.
TEST(GridPriorities, ReceivedPrioritiesChooseAButtonAndComeBackMapped) {
    struct Case {
        int32_t received;
        int attendedId, unattendedId;
        int32_t sent;
    } cases[] = {
        {0, 1007, 1003, 0}, {1, 1008, 1004, 1},  {2, 1009, 1005, 2},
        {7, 1009, 1005, 2}, {-1, 1009, 1005, 2},
    };
    for (const Case& c : cases) {
        WeekSchedule in{};
        in.attendedPriority = c.received;
        // The other group always gets a different value from the one under test, so a mix-up
        // between the groups would show.
        in.unattendedPriority = c.received == 0 ? 1 : 0; // the groups are kept apart
        ScheduleGrid grid;
        grid.Load(in);
        EXPECT_EQ(grid.AttendedChoice(), c.attendedId) << c.received;
        EXPECT_EQ(grid.UnattendedChoice(), c.received == 0 ? 1004 : 1003) << c.received;
        EXPECT_EQ(grid.Result().attendedPriority, c.sent) << c.received;

        in.attendedPriority = 0;
        in.unattendedPriority = c.received;
        grid.Load(in);
        EXPECT_EQ(grid.UnattendedChoice(), c.unattendedId) << c.received;
        EXPECT_EQ(grid.Result().unattendedPriority, c.sent) << c.received;
        EXPECT_EQ(grid.Result().attendedPriority, 0) << c.received;
    }
    ScheduleGrid grid;
    grid.Load(WeekSchedule{});
    grid.Choose(1005);
    // The id alone decides the group: choosing 1008 sets the attended priority and leaves the
    // unattended choice of 1005 standing.
    grid.Choose(1008);
    EXPECT_EQ(grid.Result().unattendedPriority, 2);
    EXPECT_EQ(grid.Result().attendedPriority, 1);
}

} // namespace
