// The tab-button strip of the configuration screen decided without a window: the width and font size
// of the buttons that mirror a pager's visible pages, and where the selected-page marker goes.
#pragma once

#include <QtCore/QList>

namespace CTabButtons {
/// The tab width for v visible pages on a strip of the given width, before the picture adjustments;
/// the width unchanged when no page is visible.
int MirrorTabWidth(int stripWidth, int visiblePages, int currentWidth);
/// The width after one page with a picture took its share.
int WidthAfterPicture(int width, int visiblePages);
/// The point size of a tab's text by the tab width.
int TabFontSize(int tabWidth);
/// TabFontSize in pixels on a screen whose normal text is `basePixels` high: the sizes count from 8 as
/// the normal size, so the widest tabs read like every other text.
int TabFontPixels(int tabWidth, int basePixels);
/// The top of the selected-page marker beside page p (0 Basic to 3 Favorites), the hidden tabs above it
/// left out.
int MarkerTop(int page, bool basicHidden, bool resourcesHidden, bool cyclesHidden);
/// The main window's progress by tick of the progress timer: 10 to 100, then -1 (the bar's maximum).
int ProgressAtTick(int tick);
} // namespace CTabButtons
