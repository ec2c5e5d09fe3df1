// Dragging a point of a ramp/soak program on its chart, as functions of the program alone: a vertical
// step sets the point's set point, a horizontal step moves its time (changing the segment's duration),
// releasing the mouse removes a segment dragged to zero length. Only points in use move.
#pragma once

#include "session/CRampSoakModel.h"

namespace CRampSoakDrag {
struct TTimeStep
{
    RampSoakProgram program;
    bool changed = false;
    /// The segment reached the longest duration: it was set to that duration and the drag ends.
    bool limitReached = false;
    /// The point was dragged onto its predecessor: the segment has zero length (the user hears it).
    bool collapsed = false;
};

/// Point `point` (1 to lastPoint) dragged to time x, to the right or to the left.
TTimeStep MoveTime(const RampSoakProgram& program, int point, double x, bool movingRight, int maxDuration);

/// Point `point` dragged to set point y (whole units of the chart).
RampSoakProgram MoveSetPoint(const RampSoakProgram& program, int point, double y);

struct TRelease
{
    RampSoakProgram program;
    int selectedPoint = 0;
    bool removed = false;
};

/// The mouse released on point `point`: a segment of zero length is removed with all after it.
TRelease Release(const RampSoakProgram& program, int point);
} // namespace CRampSoakDrag
