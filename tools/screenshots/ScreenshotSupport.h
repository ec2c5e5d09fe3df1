// Helpers of the screenshot tool's screens: the scratch user data of a language, settling a window,
// and a main window on the state a shot needs.
#pragma once

#include <QtCore/QString>

class TFormMain;

namespace ScreenshotSupport {
/// "pt", "en", "es", "fr".
QString LanguageCode(int language);
/// Writes the scratch preferences for the language (no first-run notice) and sets the language.
void PrepareUserData(int language);
/// Lets shown windows lay out and paint.
void Settle();
/// A main window shown with its descriptions loaded (from no files: the shots need no catalogue).
TFormMain* LoadedMainWindow();
} // namespace ScreenshotSupport
