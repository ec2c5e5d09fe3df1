/*
 * Works out a chart drag on a copy of the ramp/soak program, so the caller's program stays
 * untouched until it takes the result. Moving a point in time shifts the points after it by the
 * same amount, which keeps the durations of their segments. A collapse during the move leaves the
 * zero-length segment in place; only the release takes it out of use.
 */
#include "session/CRampSoakDrag.h"

#include <cmath>

namespace CRampSoakDrag {
TTimeStep MoveTime(const RampSoakProgram& program, int point, double x, bool movingRight, int maxDuration)
{
    TTimeStep step{program, false, false, false};
    if (point < 1 || point > program.lastPoint) {
        return step;
    }
    auto& points = step.program.points;
    const double time = points[point].time;
    const double previous = points[point - 1].time;
    // Only whole time units count: from time 100, x = 100.7 gives a delta of 0 and nothing
    // changes.
    const double delta = std::trunc(x - time);
    if (delta == 0) {
        return step;
    }
    if (movingRight) {
        const double duration = std::trunc(time - previous + delta);
        if (duration > maxDuration) {
            points[point].time = previous + maxDuration;
            // The later points follow by the step really made, not by delta, which went past the
            // limit.
            for (int k = point + 1; k <= program.lastPoint; ++k) {
                points[k].time += points[point].time - time;
            }
            step.limitReached = true;
            step.changed = points[point].time != time;
            return step;
        }
        if (point == program.lastPoint) {
            points[point].time = std::trunc(x);
            step.changed = true;
        } else if (time + delta < points[point + 1].time) {
            points[point].time = std::trunc(x);
            for (int k = point + 1; k <= program.lastPoint; ++k) {
                points[k].time += delta;
            }
            step.changed = true;
        }
        return step;
    }
    if (time + delta > previous) {
        for (int k = point; k <= program.lastPoint; ++k) {
            points[k].time += delta;
        }
    } else {
        // With points at 60, 100 and 160, dragging point 2 to 50 gives a length of 40: the points
        // become 60, 60 and 120, so segment 3 keeps its 60.
        const double length = std::trunc(time - previous);
        points[point].time = previous;
        for (int k = point + 1; k <= program.lastPoint; ++k) {
            points[k].time -= length;
        }
        step.collapsed = true;
    }
    step.changed = true;
    return step;
}

RampSoakProgram MoveSetPoint(const RampSoakProgram& program, int point, double y)
{
    RampSoakProgram moved = program;
    if (point >= 0 && point <= program.lastPoint) {
        moved.points[point].setPoint = std::trunc(y);
    }
    return moved;
}

TRelease Release(const RampSoakProgram& program, int point)
{
    TRelease release{program, point, false};
    if (point < 1 || point > CRampSoakModel::kMaxSegments) {
        return release;
    }
    auto& released = release.program;
    // Comparing doubles exactly works here because MoveTime copies the predecessor's time on a
    // collapse.
    if (released.points[point].time == released.points[point - 1].time && released.segmentActive[point - 1]) {
        for (int k = point; k <= CRampSoakModel::kMaxSegments; ++k) {
            released.segmentActive[k - 1] = false;
            // Removed segments keep no time, as an unticked row does.
            released.points[k].time = 0;
        }
        released.lastPoint = point - 1;
        release.selectedPoint = point - 1;
        release.removed = true;
    }
    return release;
}
} // namespace CRampSoakDrag
