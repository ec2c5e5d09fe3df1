/*
 * Turns the argument list, program path included, into either a filled result or a refusal whose
 * status tells which message text fits; a refused result keeps empty names.
 */
#include "updater/UpdaterCommandLine.h"

UpdaterArguments ParseUpdaterArguments(const QStringList& arguments)
{
    UpdaterArguments result;
    const qsizetype count = arguments.size();
    if (count <= 1) {
        // Started by hand: the maker's other configuration product, in Portuguese, without force.
        result.appName = QStringLiteral("Tessant");
        result.language = QStringLiteral("ptbr");
        return result;
    }
    // The count includes the program path, so 3 or 4 means two or three real arguments; a lone
    // application name (count 2) is a miscount.
    if (count < 3 || count > 4) {
        result.status = UpdaterArguments::Status::Miscount;
        return result;
    }
    // The limits are inclusive: a name of 30 characters passes, 31 is refused. Testing count first
    // keeps arguments[3] from being read when only two were given.
    if (arguments[1].size() > kMaxAppNameLength || arguments[2].size() > kMaxLanguageLength ||
        (count == 4 && arguments[3].size() > kMaxForceLength)) {
        result.status = UpdaterArguments::Status::TooLong;
        return result;
    }
    result.appName = arguments[1];
    result.language = arguments[2];
    // Only the presence of the third argument counts, whatever it says.
    result.force = count == 4;
    return result;
}

QString MiscountMessage()
{
    return QStringLiteral("Parameter miscount. The application will be terminated.\nParameter order:\n"
                          "\t'appname'\n\t'language'\n\t'forcewindowopen' (optional)");
}

QString TooLongMessage() { return QStringLiteral("Some of the parameters are too long."); }
