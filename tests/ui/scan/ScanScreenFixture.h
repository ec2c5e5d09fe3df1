// A scan screen against simulated devices: descriptions read from the shipped samples, devices served
// by devsim over pseudo-terminals (presented as the maker's USB ports by an enumerator of the test) and
// loopback TCP, a host that records what the screen hands to the main window, and a scratch user folder.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "logic/CWorkerCall.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/MemoryPasswordStore.h"
#include "ui/scan/CSerialPortEnumerator.h"
#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/scan/TScanHost.h"

/// The ports a test presents; changed while the screen scans (a port pulled or plugged).
class TestPortEnumerator : public ISerialPortEnumerator
{
public:
    std::vector<TSerialPortInfo> AvailablePorts() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_ports;
    }
    bool CanOpen(const QString&) const override { return true; }
    QString ByIdName(const QString& systemLocation) const override
    {
        QMutexLocker locker(&m_mutex);
        return m_byId.value(systemLocation);
    }
    void SetPorts(const QStringList& paths)
    {
        QMutexLocker locker(&m_mutex);
        m_ports.clear();
        for (const QString& path : paths) {
            m_ports.push_back(
                {path, QStringLiteral("Maker USB serial"), true, CSerialPortEnumerator::kMakerUsbVendorId});
        }
    }
    void SetByIdName(const QString& path, const QString& byId)
    {
        QMutexLocker locker(&m_mutex);
        m_byId.insert(path, byId);
    }

private:
    mutable QMutex m_mutex;
    std::vector<TSerialPortInfo> m_ports;
    QMap<QString, QString> m_byId;
};

/// Records what the scan screen asks of the main window.
class TestScanHost : public TScanHost
{
public:
    int ScreenState() const override { return 1; }
    int TargetScreenState() const override { return targetState; }
    void SetOverlayText(const QString& text) override { overlayText = text; }
    void ShowBusyOverlay(bool on) override
    {
        overlayShown = on;
        // The window lets pending events run while it shows the overlay.
        if (onOverlay) {
            onOverlay(on);
        }
    }
    bool SetBluetoothEnabled(bool enabled) override
    {
        bluetoothEnabled = enabled && bluetoothCanEnable;
        return !enabled || bluetoothCanEnable;
    }
    std::shared_ptr<BleLink> BluetoothComponent() const override
    {
        return bluetoothEnabled ? bluetooth : nullptr;
    }
    void AddLogLine(const QString& line) override
    {
        QMutexLocker locker(&logMutex);
        logLines.append(line);
    }
    QStringList LogLines() const
    {
        QMutexLocker locker(&logMutex);
        return logLines;
    }
    QString SearchText() const override { return searchText; }
    void SetClearFilterVisible(bool visible) override { clearFilterVisible = visible; }
    void CountUsage(int position) override { usage.push_back(position); }
    void SetCurrentDeviceCopy(const Device& device) override { currentDevice = device; }
    int LoadCompatibleModules(const Device& device) override
    {
        return loadModules ? loadModules(device) : 0;
    }
    int ReadExternalModules(Device* device) override { return readModules ? readModules(device) : 0; }
    /// As the main window does: on a device thread of its own, the event loop running meanwhile.
    void RunDeviceCall(const std::function<void()>& call) override { deviceWorker.Run(call); }
    void ShowConfigurationScreen(bool, bool offline, const QString&, bool reachedOverUsb) override
    {
        ++configurationOpened;
        configurationOffline = offline;
        usbFlag = reachedOverUsb;
    }
    void CheckFoundDeviceForSend() override { ++sendChecks; }
    void OpenMonitoringScreen() override { ++monitoringOpened; }

    CWorkerCall deviceWorker;
    /// The window's module steps for a rack device; without them every rack reads as empty.
    std::function<int(const Device&)> loadModules;
    std::function<int(Device*)> readModules;
    std::function<void(bool)> onOverlay;
    std::shared_ptr<BleLink> bluetooth;
    bool bluetoothCanEnable = true;
    bool bluetoothEnabled = false;
    mutable QMutex logMutex;
    QStringList logLines;
    int targetState = 4;
    QString overlayText;
    bool overlayShown = false;
    QString searchText;
    bool clearFilterVisible = false;
    std::vector<int> usage;
    Device currentDevice;
    int configurationOpened = 0;
    bool configurationOffline = true;
    bool usbFlag = false;
    int sendChecks = 0;
    int monitoringOpened = 0;
};

class ScanScreenFixture : public ::testing::Test
{
protected:
    // Generous: the machine may be loaded by parallel tests.
    static constexpr int kWaitMs = 30000;
    static constexpr int kReplyTimeoutMs = 300;

    static QString SamplePath(const QString& name)
    {
        return QStringLiteral(ORVALIS_FIXTURES_DIR "/../../data/descriptors/") + name;
    }

    void SetUp() override
    {
        DescriptionDevice::InstallProgramReaders();
        QString error;
        ASSERT_TRUE(
            DescriptionDevice::LoadDescription(SamplePath(QStringLiteral("KC480.kdd")), kc480, &error))
            << error.toStdString();
        ASSERT_TRUE(
            DescriptionDevice::LoadDescription(SamplePath(QStringLiteral("KG100.kdd")), kg100, &error))
            << error.toStdString();
        ASSERT_TRUE(m_folder.isValid());
        CConfigurationController::ResetState();
        CConfigurationController::SetDataRoot(m_folder.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = kReplyTimeoutMs;
        CConfigurationController::SetCommunicationParameters(parameters);
        descriptions = MakeSharedList<Device>();
        descriptions->append(std::make_shared<Device>(kc480));
        descriptions->append(std::make_shared<Device>(kg100));
        enumerator = std::make_shared<TestPortEnumerator>();
    }

    void TearDown() override
    {
        if (screen) {
            screen->StopScan();
            screen.reset();
        }
        (void)CCommunicationController::CloseTcp();
        links.clear();
        simulators.clear();
        CConfigurationController::SetDataRoot(QString());
    }

    /// A device serving `description` at `address`, on no line yet.
    DeviceSimulator& Add(const Device& description, uint8_t address)
    {
        DescriptionDevice::TOptions options;
        options.slaveAddress = address;
        DescriptionDevice::TServedDevice served;
        QString error;
        EXPECT_TRUE(DescriptionDevice::Build(description, options, &served, &error)) << error.toStdString();
        simulators.push_back(std::make_unique<DeviceSimulator>(address));
        DescriptionDevice::Serve(*simulators.back(), served);
        return *simulators.back();
    }

    /// A device serving `description` at `address` on a new line of `medium`.
    SimLink& Serve(const Device& description, uint8_t address, SimLink::Medium medium)
    {
        DeviceSimulator& device = Add(description, address);
        QString error;
        links.push_back(SimLink::Start(device, medium, 0, &error));
        EXPECT_TRUE(links.back()) << error.toStdString();
        return *links.back();
    }

    /// Lets events run until the condition holds; false after the time-out. (Qt's QTRY macros report to
    /// Qt's test log, which GoogleTest does not read.)
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QTest::qWait(10);
        }
        return true;
    }

    void MakeScreen()
    {
        screen = std::make_unique<TFrameDeviceScanScreen>(nullptr, &host, descriptions, enumerator);
        screen->resize(1000, 600);
        screen->show();
        screen->SetPagerReady(true);
    }

    /// The KC480 served on `link` at address 1 as a remembered TCP/IP device, and the TCP/IP page
    /// showing its tile beside the plus tile.
    void ShowRememberedKc480(const SimLink& link, const QString& connectionName = QStringLiteral("Loopback"))
    {
        ShowRememberedKc480(link.Port(), connectionName);
    }

    /// The same for a KC480 remembered at that loopback port, whatever listens there.
    void ShowRememberedKc480(uint16_t port, const QString& connectionName = QStringLiteral("Loopback"))
    {
        DeviceTCP remembered;
        remembered.ConnectionName = connectionName;
        remembered.Protocol = QStringLiteral("0");
        remembered.IpUrl = QStringLiteral("127.0.0.1");
        remembered.Port = QString::number(port);
        remembered.ModbusAddress = QStringLiteral("1");
        remembered.Timeout = QStringLiteral("300");
        remembered.DeviceID = QStringLiteral("480");
        remembered.DeviceName = QStringLiteral("KC480");
        remembered.Device = kc480;
        ASSERT_EQ(CFilesController::AddTCPDevice(remembered, screen->TcpDevicesPath()), 0);
        screen->SetActivePage(TFrameDeviceScanScreen::kTcp);
        ASSERT_TRUE(
            WaitUntil([&] { return screen->Tiles(TFrameDeviceScanScreen::kTcp).size() == size_t{2}; }));
    }

    ScanTiles::TFrameDeviceImage* Tile(int medium, int index) const
    {
        const auto& tiles = screen->Tiles(medium);
        return index < static_cast<int>(tiles.size()) ? tiles[static_cast<size_t>(index)] : nullptr;
    }

    Device kc480;
    Device kg100;
    SharedList<Device> descriptions;
    std::shared_ptr<TestPortEnumerator> enumerator;
    TestScanHost host;
    std::unique_ptr<TFrameDeviceScanScreen> screen;
    std::vector<std::unique_ptr<DeviceSimulator>> simulators;
    std::vector<std::unique_ptr<SimLink>> links;

private:
    QTemporaryDir m_folder;
};
