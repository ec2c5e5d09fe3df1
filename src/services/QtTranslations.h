// Qt's own texts (standard buttons, file dialogs, print preview) in the program's language, from the
// catalogues the system's Qt installs. Main thread only.
#pragma once

namespace QtTranslations {
/// Replaces the installed catalogue by the one of that program language (0 to 3); English needs none.
/// Also makes that language's locale Qt's default, so that Qt's dialogs name file types, months and days
/// in it.
/// False when the language has a catalogue that could not be loaded (Qt's texts then stay English).
bool Install(int language);
} // namespace QtTranslations
