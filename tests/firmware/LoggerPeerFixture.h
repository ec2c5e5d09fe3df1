// A data logger's serial bootloader on a pseudo-terminal (the bootloader peer) published under two
// links that the port registry lists as ports 1 and 2, and a firmware file for it.
#pragma once

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "BootPeer.h"
#include "FirmwareFileGenerator.h"
#include "LoggerBootFamily.h"
#include "firmware/BremitDll.h"
#include "firmware/SerialPortRegistry.h"
#include "firmware/TClock.h"

class LoggerPeerFixture : public ::testing::Test
{
protected:
    static constexpr double kTimeScale = 0.01;

    void TearDown() override
    {
        m_peer.reset();
        qunsetenv(BREMIT_ENV_SERIAL_PORTS);
        SerialPortRegistry::Reset();
    }

    /// Starts the peer on port 1 (port 2 is where it comes back with BootReturn::OtherLink).
    void StartPeer(const LoggerPeerSettings& settings)
    {
        ASSERT_TRUE(m_dir.isValid());
        m_family = std::make_unique<LoggerBootFamily>(settings);
        BootPeerOptions options;
        options.link = m_dir.filePath(QStringLiteral("port1"));
        options.otherLink = m_dir.filePath(QStringLiteral("port2"));
        options.timeScale = kTimeScale;
        qputenv(BREMIT_ENV_SERIAL_PORTS, (options.link + QLatin1Char(':') + options.otherLink).toLocal8Bit());
        SerialPortRegistry::Reset();
        QString error;
        m_peer = BootPeer::Start(*m_family, options, &error);
        ASSERT_NE(m_peer, nullptr) << error.toStdString();
    }

    /// Writes a .cbin file and returns its path.
    QString WriteCbin(const FirmwareFileGenerator::CbinImage& image,
                      const QString& name = QStringLiteral("fw.cbin"))
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(FirmwareFileGenerator::WriteFile(path, FirmwareFileGenerator::MakeCbin(image)));
        return path;
    }

    static TTiming Timing()
    {
        TTiming timing;
        timing.scale = kTimeScale;
        return timing;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LoggerBootFamily> m_family;
    std::unique_ptr<BootPeer> m_peer;
};
