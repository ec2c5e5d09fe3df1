// The fake firmware library's control functions, resolved from the file the screen loads.
#pragma once

#include <QtCore/QLibrary>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "FakeBremit.h"

namespace FirmwareScreenTest {
// Gives tests a handle on the fake firmware library, to set it up and to read back what was
// called. FakeFolder turns a subfolder name into a path under the build's fake directory, and Fake
// loads one of two library files from such a folder and looks up its control functions by name.
// Check Usable before calling through the pointers, since a failed load or lookup leaves them
// null.
inline QString FakeFolder(const char* kind)
{
    return QStringLiteral(FAKE_BREMIT_DIR "/") + QLatin1String(kind);
}

/// The fake's control functions, from the file the screen loads.
struct Fake
{
    /// The fake of the first generation, or of the second with `secondGeneration`.
    explicit Fake(const QString& folder, bool secondGeneration = false)
        : library(folder + (secondGeneration ? QStringLiteral("/libBremitDllV2.so")
                                             : QStringLiteral("/libBremitDll.so")))
    {
        // The result is not looked at here: if loading fails, each resolve below returns null and
        // Usable reports false.
        library.load();
        // The cast takes the signature on trust, so the types in FakeBremit.h must match the
        // exported functions exactly.
        reset = reinterpret_cast<FakeBremitVoidFunction>(library.resolve("FakeBremitReset"));
        setResult = reinterpret_cast<FakeBremitSetResultFunction>(library.resolve("FakeBremitSetResult"));
        hold = reinterpret_cast<FakeBremitNameFunction>(library.resolve("FakeBremitHold"));
        release = reinterpret_cast<FakeBremitVoidFunction>(library.resolve("FakeBremitRelease"));
        isHeld = reinterpret_cast<FakeBremitIntFunction>(library.resolve("FakeBremitIsHeld"));
        count = reinterpret_cast<FakeBremitCountFunction>(library.resolve("FakeBremitCallCount"));
        calls = reinterpret_cast<FakeBremitTextFunction>(library.resolve("FakeBremitCalls"));
        addPort = reinterpret_cast<FakeBremitAddPortFunction>(library.resolve("FakeBremitAddPort"));
        lastOpenPath = reinterpret_cast<FakeBremitTextFunction>(library.resolve("FakeBremitLastOpenPath"));
        lastPort = reinterpret_cast<FakeBremitIntFunction>(library.resolve("FakeBremitLastPort"));
        lastOpenDeviceId =
            reinterpret_cast<FakeBremitIntFunction>(library.resolve("FakeBremitLastOpenDeviceId"));
        clearPorts = reinterpret_cast<FakeBremitVoidFunction>(library.resolve("FakeBremitClearPorts"));
    }
    bool Usable() const
    {
        return reset && setResult && hold && release && isHeld && count && calls && addPort;
    }
    QStringList Calls() const
    {
        // Skipping empty parts makes an empty text an empty list rather than one blank name; "a,b"
        // gives two entries.
        return QString::fromUtf8(calls()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

    // Destroying a QLibrary does not unload the file, so what the fake has recorded can outlast
    // this object.
    QLibrary library;
    FakeBremitVoidFunction reset = nullptr;
    FakeBremitSetResultFunction setResult = nullptr;
    FakeBremitNameFunction hold = nullptr;
    FakeBremitVoidFunction release = nullptr;
    FakeBremitIntFunction isHeld = nullptr;
    FakeBremitCountFunction count = nullptr;
    FakeBremitTextFunction calls = nullptr;
    FakeBremitAddPortFunction addPort = nullptr;
    FakeBremitTextFunction lastOpenPath = nullptr;
    FakeBremitIntFunction lastPort = nullptr;
    FakeBremitIntFunction lastOpenDeviceId = nullptr;
    FakeBremitVoidFunction clearPorts = nullptr;
};

} // namespace FirmwareScreenTest
