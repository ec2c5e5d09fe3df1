// The second-generation library loaded by absolute path, a device family's bootloader peer on a
// pseudo-terminal published under two links (ports 1 and 2 of the library), firmware files in a folder of
// the test, and a fake esptool on the PATH that records its arguments. The environment is set once per
// process, before the library reads it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "BootPeer.h"
#include "session/BremitLibrary.h"
#include "FirmwareFileGenerator.h"

/// The calls of one update in the main program's order, each only after the one before succeeded.
enum class Call
{
    EnterBootloader,
    SelectDevice,
    InitBootloader,
    Erase,
    Write,
    ProgramSize,
    EnterApplication,
    Verify,
    None, // all succeeded
};

inline const char* Name(Call call)
{
    static const char* const kNames[] = {
        "EnterBootloader", "SelectDevice",     "InitBootloader", "Erase", "Write",
        "ProgramSize",     "EnterApplication", "Verify",         "None"};
    return kNames[static_cast<int>(call)];
}

class FamilyFixture : public ::testing::Test
{
protected:
    static constexpr double kTimeScale = 0.01;
    static constexpr char kFakeFlasherLog[] = "ORVALIS_TEST_ESPTOOL_LOG";
    static constexpr char kFakeFlasherExit[] = "ORVALIS_TEST_ESPTOOL_EXIT";

    static void SetUpTestSuite()
    {
        if (s_folder != nullptr) {
            return;
        }
        static QTemporaryDir folder; // removed at the end of the process
        s_folder = &folder;
        qputenv(BREMIT_ENV_SERIAL_PORTS, (PortLink(1) + QLatin1Char(':') + PortLink(2)).toLocal8Bit());
        qputenv(BREMIT_ENV_TIME_SCALE, QByteArray::number(kTimeScale));
        // The user's folders (the gateway's auxiliary file) belong to this process alone.
        QDir(folder.path()).mkpath(QStringLiteral("home"));
        qputenv("HOME", QFile::encodeName(folder.filePath(QStringLiteral("home"))));
        s_originalPath = qgetenv("PATH");
        WriteFakeFlasher();
        UseFakeFlasher(true);
        s_library = new BremitLibrary();
        QString error;
        s_loaded = s_library->Load(BremitLibraryPath(QStringLiteral(ORVALIS_BIN_DIR)), &error);
        s_loadError = error.toStdString();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_loaded) << s_loadError;
        ASSERT_TRUE(lib().Init());
        QFile::remove(FlasherLog());
        qputenv(kFakeFlasherExit, "0");
    }

    void TearDown() override
    {
        if (s_loaded) {
            lib().Terminate();
        }
        peer.reset();
        UseFakeFlasher(true);
    }

    static BremitLibrary& lib() { return *s_library; }
    static QString PortLink(int number) { return s_folder->filePath(QStringLiteral("port%1").arg(number)); }
    static QString FilePath(const QString& name) { return s_folder->filePath(name); }
    static QString FlasherLog() { return s_folder->filePath(QStringLiteral("esptool.log")); }

    /// The fake esptool writes its arguments, one a line, to the log and ends with the exit code of the
    /// environment variable.
    static void WriteFakeFlasher()
    {
        QDir(s_folder->path()).mkpath(QStringLiteral("flasher"));
        const QString path = s_folder->filePath(QStringLiteral("flasher/esptool"));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$" +
                     QByteArray(kFakeFlasherLog) + "\"\nexit \"${" + QByteArray(kFakeFlasherExit) +
                     ":-0}\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(kFakeFlasherLog, QFile::encodeName(FlasherLog()));
    }

    /// Puts the fake esptool on the PATH, or leaves the PATH without it.
    static void UseFakeFlasher(bool on)
    {
        const QByteArray flasher = QFile::encodeName(s_folder->filePath(QStringLiteral("flasher")));
        qputenv("PATH", on ? flasher + ':' + s_originalPath : s_originalPath);
    }

    static QStringList FlasherArguments()
    {
        QFile log(FlasherLog());
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    /// `downTimeMs` (unscaled, as a real device) is how long a restarting device stays away.
    void StartPeer(BootFamily& family, int downTimeMs = 5000)
    {
        BootPeerOptions options;
        options.downTimeMs = downTimeMs;
        options.link = PortLink(1);
        options.otherLink = PortLink(2);
        options.timeScale = kTimeScale;
        // Some restart commands go out without their answer being read: the peer does not wait for it.
        options.restartDelayMs = 20;
        QString error;
        peer = BootPeer::Start(family, options, &error);
        ASSERT_TRUE(peer) << error.toStdString();
    }

    static QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FilePath(name);
        EXPECT_TRUE(FirmwareFileGenerator::WriteFile(path, bytes));
        return path;
    }

    bool Open(const QString& path, int16_t deviceId)
    {
        sessionDeviceId = deviceId;
        lib().SetCommPort(1);
        return lib().Open(path.toLocal8Bit().constData(), 100, deviceId, nullptr) == 1;
    }

    /// Runs the update calls in order and returns the first that failed; `steps` receives the step
    /// index after each call.
    Call RunUpdate(std::vector<int>* steps = nullptr)
    {
        const auto step = [&] {
            if (steps != nullptr) {
                steps->push_back(lib().GetUpdateStepIndex());
            }
        };
        if (!lib().EnterBootloaderMode(0, 0)) {
            return Call::EnterBootloader;
        }
        step();
        if (!lib().SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                static_cast<uint16_t>(lib().GetBootloaderID(sessionDeviceId)))) {
            return Call::SelectDevice;
        }
        if (!lib().InitBootloaderMode(0)) {
            return Call::InitBootloader;
        }
        step();
        if (!lib().EraseMemory()) {
            return Call::Erase;
        }
        step();
        if (!lib().WriteMemory()) {
            return Call::Write;
        }
        step();
        if (!lib().WriteProgramSize(0)) {
            return Call::ProgramSize;
        }
        step();
        if (!lib().EnterAppMode(0, 0)) {
            return Call::EnterApplication;
        }
        step();
        return lib().VerifyFirmwareUpdate() ? Call::None : Call::Verify;
    }

    inline static QTemporaryDir* s_folder = nullptr;
    inline static BremitLibrary* s_library = nullptr;
    inline static bool s_loaded = false;
    inline static std::string s_loadError;
    inline static QByteArray s_originalPath;
    std::unique_ptr<BootPeer> peer;
    int16_t sessionDeviceId = 0;
};
