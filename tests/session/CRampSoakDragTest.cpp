// Dragging points of a ramp/soak program: horizontal steps change durations within the longest one,
// never pass the next point and collapse on the previous one; releasing removes a collapsed segment.

#include "session/CRampSoakDrag.h"

#include <gtest/gtest.h>

namespace {
/// A program of `segments` active segments ending at the given times.
RampSoakProgram Program(std::initializer_list<double> times)
{
    // Segment k-1 joins point k-1 to point k, so n times give n-1 active segments and lastPoint
    // n-1. The list must not be empty, and its first time is the start point's. The set points 0,
    // 10, 20 and so on tell the points apart.
    RampSoakProgram program;
    int k = 0;
    for (const double time : times) {
        program.points[k].time = time;
        program.points[k].setPoint = 10 * k;
        if (k > 0) {
            program.segmentActive[k - 1] = true;
        }
        ++k;
    }
    program.lastPoint = k - 1;
    return program;
}

// One drag step and the state expected after it. The test reads five entries of `times`, so each
// row must list all five, with 0 for the points that are not in use.
struct TDragCase
{
    const char* name;
    RampSoakProgram program;
    int point;
    double x;
    bool right;
    int maxDuration;
    std::vector<double> times; // points 0 to 4 afterwards
    bool changed;
    bool limitReached;
    bool collapsed;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TDragCase& row, std::ostream* os) { *os << row.name; }

class CRampSoakDragTest : public ::testing::TestWithParam<TDragCase>
{
};

// The limit applies to the segment, not to the end time: with the previous point at 60, the last
// point stops at 60 + 5999 = 6059. Moving a middle point from 60 to 100 shifts the later ones by
// the same 40, while a target of 130 beyond the next point at 120 is refused whole. Moving point 2
// left to 40 stops at its predecessor's 60, and the point after it follows by 60, from 180 to 120.
const TDragCase kDragCases[] = {
    {"LastPointRightWithinLimit", Program({0, 60, 120}), 2, 150, true, 5999, {0, 60, 150, 0, 0}, true, false, false},
    {"LastPointRightPastLimitInHourMinuteMode", Program({0, 60, 120}), 2, 7000, true, 5999,
     {0, 60, 6059, 0, 0}, true, true, false},
    {"LastPointRightPastLimitInPlainMode", Program({0, 60, 120}), 2, 20000, true, 9999,
     {0, 60, 10059, 0, 0}, true, true, false},
    {"MiddlePointRightMovesTheLaterPointsAlong", Program({0, 60, 120, 180}), 1, 100, true, 5999,
     {0, 100, 160, 220, 0}, true, false, false},
    {"MiddlePointRightCannotPassTheNextPoint", Program({0, 60, 120, 180}), 1, 130, true, 5999,
     {0, 60, 120, 180, 0}, false, false, false},
    {"PointLeftShortensItsSegment", Program({0, 60, 120, 180}), 2, 100, false, 5999, {0, 60, 100, 160, 0},
     true, false, false},
    {"PointLeftPastItsPredecessorCollapses", Program({0, 60, 120, 180}), 2, 40, false, 5999,
     {0, 60, 60, 120, 0}, true, false, true},
    {"StartPointHasNoTime", Program({0, 60}), 0, 30, true, 5999, {0, 60, 0, 0, 0}, false, false, false},
    {"PointOutOfUseDoesNotMove", Program({0, 60}), 3, 300, true, 5999, {0, 60, 0, 0, 0}, false, false, false},
};

TEST_P(CRampSoakDragTest, MovesTimes)
{
    RampSoakProgram program = GetParam().program;
    // No row has more than four points, so point 5 is out of use in each of them. The odd value
    // shows whether the shift of later points runs past lastPoint.
    program.points[5].time = 999; // a point out of use never moves
    const auto step =
        CRampSoakDrag::MoveTime(program, GetParam().point, GetParam().x, GetParam().right, GetParam().maxDuration);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(step.program.points[i].time, GetParam().times[i]) << "point " << i;
    }
    EXPECT_EQ(step.program.points[5].time, 999);
    EXPECT_EQ(step.changed, GetParam().changed);
    EXPECT_EQ(step.limitReached, GetParam().limitReached);
    EXPECT_EQ(step.collapsed, GetParam().collapsed);
}

INSTANTIATE_TEST_SUITE_P(Cases, CRampSoakDragTest, ::testing::ValuesIn(kDragCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CRampSoakDragReleaseTest, ACollapsedSegmentIsRemovedWithAllAfterIt)
{
    // The target 10 lies before point 1 at 60, so point 2 lands on 60 and its segment has no
    // length. MoveTime only reports this; the segment stays until Release is called.
    const auto collapsed = CRampSoakDrag::MoveTime(Program({0, 60, 120, 180}), 2, 10, false, 5999);
    ASSERT_TRUE(collapsed.collapsed);
    const auto release = CRampSoakDrag::Release(collapsed.program, 2);
    EXPECT_TRUE(release.removed);
    // The selection falls back to the point before the removed segment, because the dragged point
    // is no longer in use.
    EXPECT_EQ(release.selectedPoint, 1);
    EXPECT_EQ(release.program.lastPoint, 1);
    EXPECT_TRUE(release.program.segmentActive[0]);
    EXPECT_FALSE(release.program.segmentActive[1]);
    EXPECT_FALSE(release.program.segmentActive[2]);
    EXPECT_EQ(release.program.points[3].time, 0) << "removed points keep no time";

    // Without a collapse, Release leaves the last point and the selection as they were.
    const auto kept = CRampSoakDrag::Release(Program({0, 60, 120}), 2);
    EXPECT_FALSE(kept.removed);
    EXPECT_EQ(kept.selectedPoint, 2);
    EXPECT_EQ(kept.program.lastPoint, 2);
}

TEST(CRampSoakDragSetPointTest, VerticalStepsSetWholeSetPointsOfPointsInUse)
{
    const RampSoakProgram program = Program({0, 60});
    // Fractions are cut towards zero: 42.7 becomes 42 and -3.9 becomes -3, where rounding down
    // would give -4. Point 2 is not in use, so its set point stays 0 instead of becoming 50.
    EXPECT_DOUBLE_EQ(CRampSoakDrag::MoveSetPoint(program, 0, 42.7).points[0].setPoint, 42);
    EXPECT_DOUBLE_EQ(CRampSoakDrag::MoveSetPoint(program, 1, -3.9).points[1].setPoint, -3);
    EXPECT_DOUBLE_EQ(CRampSoakDrag::MoveSetPoint(program, 2, 50).points[2].setPoint, 0);
}
} // namespace
