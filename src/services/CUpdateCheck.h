// The program's own update check: whether the update server publishes a newer version (the signed
// update information in "003/HasUpdate.INF"), the what's-new text of a language and the address of the
// setup program. The server and the trusted key are settings beside the program. Any thread with an
// event dispatcher: the downloads run a local event loop; the program runs the check on a worker.
#pragma once

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace CUpdateCheck {

struct Settings
{
    QString server;       // base address ending in "/"; empty: no server, no connection
    QByteArray publicKey; // trusted key (32 bytes); empty: nothing can be trusted
    QString application = QStringLiteral("orvalis"); // the program the check file must be published for
    int timeoutMs = 15000;                           // longest time without data
    int deadlineMs = 30000;                          // longest download
    /// Polled during the downloads; true stops them (the check then finds no connection).
    std::function<bool()> cancelRequested;
};

/// Section UPDATE of "orvalis-settings.ini" beside the program: SERVER and PUBLICKEY (64 hex digits).
Settings LoadSettings();
Settings LoadSettings(const QString& settingsFile);

enum class Result
{
    NotConnected, // no server, no answer, or an answer that cannot be trusted (reason says which)
    NoNewVersion,
    NewVersion
};

/// Compares the version of the verified update information with installedVersion.
Result CheckForNewVersion(const Settings& settings, const QString& installedVersion,
                          QString* reason = nullptr);

/// "003/WhatsnewPT.txt", "…EN…", "…ES…", "…FR…" for the preference LANGUAGE 0 to 3; empty otherwise.
QString WhatsNewPath(int language);

/// The longest line of a what's-new text that is shown as it came: the text boxes lay a line out whole,
/// and one of a megabyte without a blank holds the window for half a minute.
inline constexpr int kMaxWhatsNewLineChars = 1000;

/// line, in pieces of at most kMaxWhatsNewLineChars characters, each ending at its last blank when it
/// has one; nothing is left out.
QStringList BreakLongLine(const QString& line);

/// The notice's lines: one line holding a line feed, then the lines of the what's-new text of the
/// language, downloaded into a temporary file that is removed afterwards, long lines broken
/// (BreakLongLine). A failed download leaves the blank line alone; an error while reading empties the list.
QStringList LoadWhatsNew(const Settings& settings, int language);

/// The setup program's address on the server.
QUrl SetupDownloadUrl(const Settings& settings);

} // namespace CUpdateCheck
