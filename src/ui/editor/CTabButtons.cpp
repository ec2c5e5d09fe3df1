/*
 * Integer arithmetic for the tab strip and progress bar, with no state between calls.
 */
#include "ui/editor/CTabButtons.h"

namespace CTabButtons {
namespace {
constexpr int kTabSpacing = 4;
constexpr int kPictureWidth = 20;
constexpr int kMarkerStep = 105;
constexpr int kProgressTicks = 10;
} // namespace

// A strip of 400 with 4 pages gives 400 / 4 - 4 = 96.
int MirrorTabWidth(int stripWidth, int visiblePages, int currentWidth)
{
    return visiblePages >= 1 ? stripWidth / visiblePages - kTabSpacing : currentWidth;
}

int WidthAfterPicture(int width, int visiblePages)
{
    return visiblePages >= 1 ? width - (kPictureWidth / visiblePages + kTabSpacing) : width;
}

int TabFontSize(int tabWidth)
{
    if (tabWidth <= 92) {
        return 6;
    }
    return tabWidth <= 100 ? 7 : 8;
}

// Adding half the divisor rounds to nearest: width 92 and base 13 give (6 * 13 + 4) / 8 = 10.
int TabFontPixels(int tabWidth, int basePixels)
{
    constexpr int kNormalPointSize = 8;
    return (TabFontSize(tabWidth) * basePixels + kNormalPointSize / 2) / kNormalPointSize;
}

// Page 3 with Basic and Cycles hidden: 1 + 315 - 105 - 105 = 106.
int MarkerTop(int page, bool basicHidden, bool resourcesHidden, bool cyclesHidden)
{
    int top = 1 + kMarkerStep * page;
    if (page == 2 || page == 3) {
        top -= (basicHidden ? kMarkerStep : 0) + (resourcesHidden ? kMarkerStep : 0);
    }
    if (page == 3 && cyclesHidden) {
        top -= kMarkerStep;
    }
    return top;
}

// Tick 10 gives 100, tick 11 gives -1.
int ProgressAtTick(int tick) { return tick <= kProgressTicks ? tick * kProgressTicks : -1; }
} // namespace CTabButtons
