// The firmware-update screen's test set-up: translations, a shipped description as the current device,
// a scratch folder for firmware files and a pop-up host, and helpers that wait for a run to end.
#pragma once

#include <functional>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/MemoryPasswordStore.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace FirmwareScreenTest {

inline SharedList<Device> Catalogue()
{
    static SharedList<Device> s_catalogue = [] {
        DescriptionDevice::InstallProgramReaders();
        CDeviceDescriptionController::SetDescriptorsFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
        CDescriptionsController::BuildCatalogue();
        SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        return devices;
    }();
    return s_catalogue;
}

inline std::shared_ptr<Device> CatalogueDevice(const QString& productName)
{
    for (const auto& device : std::as_const(*Catalogue())) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    return nullptr;
}

/// Lets events through until the condition holds; false when it did not within the guard time.
inline bool WaitFor(const std::function<bool()>& condition, int guardMs = 60000)
{
    QDeadlineTimer deadline(guardMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline QString Text(int number) { return CTranslationController::GetText(number); }

class FirmwareScreenFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetDataRoot(m_folder.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(m_folder.path() + QStringLiteral("/documents"));
        CRegistersLogicController::ClearValues();
        QDir().mkpath(FirmwareFolder());
    }

    void TearDown() override
    {
        m_host.reset();
        m_link.reset();
        m_simulator.reset();
        CRegistersLogicController::ClearValues();
        CConfigurationController::SetDataRoot({});
        CConfigurationController::SetDocumentsRoot({});
        CConfigurationController::ResetState();
        TFrameFirmwareUpdate::SetLibraryFolder(QString());
        TFrameFirmwareUpdate::SetFastModeIntervals(1000, 100);
    }

    bool UseDevice(const QString& productName)
    {
        const auto device = CatalogueDevice(productName);
        return device &&
               CConfigurationController::SetCurrentDevice(*device) == CConfigurationController::kConfigOk;
    }

    void UsePort(const QByteArray& path)
    {
        ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
        parameters.Port = path;
        parameters.ProtocolType = 0;
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    /// A simulated device of the description on a pseudo-terminal (unplugged by resetting m_link), with
    /// the register values given and what `adjust` changes in it.
    void Serve(const QString& productName, const QList<QPair<QString, QString>>& seeds = {},
               const std::function<void(DescriptionDevice::TServedDevice&)>& adjust = {})
    {
        m_link.reset();
        m_simulator.reset();
        const auto description = CatalogueDevice(productName);
        ASSERT_TRUE(description);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        options.seeds = seeds;
        QString error;
        ASSERT_TRUE(DescriptionDevice::Build(*description, options, &m_served, &error))
            << error.toStdString();
        if (adjust) {
            adjust(m_served);
        }
        m_simulator = std::make_unique<DeviceSimulator>(1);
        DescriptionDevice::Serve(*m_simulator, m_served);
        m_link = SimLink::Start(*m_simulator, SimLink::Medium::Pty, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    /// The current connection on the served device's line, set as the firmware screen sets a port.
    void UseServedLine()
    {
        ASSERT_TRUE(m_link);
        UsePort(m_link->PtyPath().toUtf8());
        ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
        parameters.Address = 1;
        parameters.Timeout = 500;
        parameters.BaudRateIndex = 7; // 115200, 8 data bits, no parity, one stop bit: a terminal takes it
        parameters.DataBits = 8;
        parameters.Parity = 2;
        parameters.StopBits = 0;
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    QString FirmwareFolder() const { return m_folder.path() + QStringLiteral("/firmware"); }

    void WriteFirmwareFile(const QString& name, const QByteArray& content = QByteArrayLiteral("x"))
    {
        QFile file(QDir(FirmwareFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    /// The screen in a pop-up host, as the configuration screen shows it.
    TFrameFirmwareUpdate* OpenScreen(int mode, const TFExternalModules* modules = nullptr)
    {
        m_host = std::make_unique<TFormAux>(nullptr);
        FormAux = m_host.get();
        auto* frame = new TFrameFirmwareUpdate(m_host.get(), mode, modules);
        if (mode == 0) {
            frame->ShowPortControls();
        }
        m_host->HostFrame(frame);
        // Shown without its modality, so that the dialog answers find only the dialogs of the run.
        m_host->setWindowModality(Qt::NonModal);
        m_host->show();
        return frame;
    }

    /// Picks the file in the list; false when it is not offered.
    static bool Pick(TFrameFirmwareUpdate* frame, const QString& name)
    {
        const QList<QListWidgetItem*> items = frame->LbFirmwares->findItems(name, Qt::MatchExactly);
        if (items.isEmpty()) {
            return false;
        }
        frame->LbFirmwares->setCurrentItem(items.first());
        return true;
    }

    static QStringList Offered(const TFrameFirmwareUpdate* frame)
    {
        QStringList names;
        for (int i = 0; i < frame->LbFirmwares->count(); ++i) {
            names << frame->LbFirmwares->item(i)->text();
        }
        return names;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<TFormAux> m_host;
    DescriptionDevice::TServedDevice m_served;
    std::unique_ptr<DeviceSimulator> m_simulator;
    std::unique_ptr<SimLink> m_link;
};
} // namespace FirmwareScreenTest
