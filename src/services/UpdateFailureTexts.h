// Why an update check, a download, an install or the writing of a file failed, as numbered texts of the
// translation tables (shared by the program and the updater, both of which write files): in
// the language the updater or the program runs in, else in English. Loaded from the GUI thread (at the
// start, and when the program's language changes); read from any thread.
#pragma once

#include <QtCore/QString>

namespace UpdateFailureTexts {

inline constexpr int kTextServerNotSet = 2270;
inline constexpr int kTextNoTrustedKey = 2271;
inline constexpr int kTextCannotDownload = 2272; // %1 address, %2 the network's reason
inline constexpr int kTextServerSilent = 2273;   // %1 address, %2 seconds
inline constexpr int kTextDeadlinePassed = 2274; // %1 address, %2 seconds
inline constexpr int kTextHttpStatus = 2275;     // %1 address, %2 status
inline constexpr int kTextTooLarge = 2276;
inline constexpr int kTextCancelled = 2277;
inline constexpr int kTextNotSigned = 2278;
inline constexpr int kTextUnreadableInformation = 2279; // %1 what is wrong in the file
inline constexpr int kTextFileDiffers = 2280;
inline constexpr int kTextNamedTwice = 2281;
inline constexpr int kTextOlderVersion = 2282; // %1 offered, %2 installed
inline constexpr int kTextNothingToInstall = 2283;
inline constexpr int kTextInstallRunning = 2284;
inline constexpr int kTextCannotWrite = 2285;
inline constexpr int kTextCannotReplace = 2286;
inline constexpr int kTextCannotRestore = 2287;
inline constexpr int kTextForbiddenTarget = 2288;
inline constexpr int kTextDamaged = 2289;
inline constexpr int kFirstText = kTextServerNotSet;
inline constexpr int kLastText = kTextDamaged;
// Later texts, in a range of their own.
inline constexpr int kTextOtherApplication = 3790; // %1 the application published for, %2 this one
inline constexpr int kTextCheckFileServed = 3791;
inline constexpr int kTextUpdateFileServed = 3792;
inline constexpr int kFirstLaterText = kTextOtherApplication;
inline constexpr int kLastLaterText = kTextUpdateFileServed;

// Why a file could not be written (FileWriter).
inline constexpr int kTextCannotWriteFile = 3830; // %1 file, %2 reason
inline constexpr int kTextDiskFull = 3831;
inline constexpr int kTextFileTooLarge = 3832;
inline constexpr int kTextNoPermission = 3833;
inline constexpr int kTextReadOnly = 3834;
inline constexpr int kTextNoFolder = 3835;
inline constexpr int kTextDiskFailed = 3836;
inline constexpr int kTextFolderInTheWay = 3646;
// Why a file could not be read (FileReading).
inline constexpr int kTextNotAFile = 3647;
inline constexpr int kTextNoSuchFile = 3648;
inline constexpr int kTextLeftUnread = 3650; // %1 why it could not be read (IniFile)

/// The text of number (one of the above) in the loaded language; English when no table was loaded
/// or the table lacks it.
QString Text(int number);
/// The English text built into the program.
QString BuiltInText(int number);

/// Takes the texts of language (0 Portuguese, 1 English, 2 Spanish, 3 French) from the translation files
/// ("*.ksl") of folder. False when no file there holds that language; the texts then stay as they were.
bool Load(const QString& folder, int language);
/// Back to the built-in English texts.
void Reset();
/// Load, or back to English when the tables of folder lack that language.
void LoadOrEnglish(const QString& folder, int language);

} // namespace UpdateFailureTexts
