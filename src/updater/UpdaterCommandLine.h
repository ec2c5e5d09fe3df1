// The updater's command line: application name, language code and the optional force word, with their
// length limits and the defaults of a start without arguments. Pure; any thread.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

inline constexpr int kMaxAppNameLength = 30;
inline constexpr int kMaxLanguageLength = 5;
inline constexpr int kMaxForceLength = 30;

struct UpdaterArguments
{
    enum class Status
    {
        Ok,
        Miscount,
        TooLong
    };
    Status status = Status::Ok;
    QString appName;
    QString language; // as given; the caller upper-cases it
    bool force = false;
};

/// arguments holds the program path first, as QCoreApplication::arguments() does.
UpdaterArguments ParseUpdaterArguments(const QStringList& arguments);

/// The message boxes of a refused command line.
QString MiscountMessage();
QString TooLongMessage();
