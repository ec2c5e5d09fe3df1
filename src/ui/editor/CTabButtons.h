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
/// The top of the selected-page marker beside page p (0 Basic to 3 Favorites).
int MarkerTop(int page, bool basicHidden, bool resourcesHidden);
/// The main window's progress by tick of the progress timer: 10 to 100, then -1 (the bar's maximum).
int ProgressAtTick(int tick);
} // namespace CTabButtons
