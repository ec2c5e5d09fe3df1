// A configuration fixture for tests that run the whole main window over the shipped descriptions:
// the usage notice already answered, the catalogue loaded, the configuration screen registered; the
// window, its pending dialog answers and a rack's module registers gone afterwards.
#pragma once

#include <memory>

#include <QtCore/QDir>

#include "ConfigurationFixture.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "services/IniFile.h"
#include "session/CDevicePassword.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"

namespace ConfigurationTest {
class MainWindowFixture : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
        ASSERT_TRUE(ini.UpdateFile());
        (void)Catalogue();
        CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
        TFrameConfigurationScreen::RegisterFactory();
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_form.reset();
        if (auto rack = CatalogueDevice(QStringLiteral("KR800"))) {
            rack->GetDeviceRegisters().RemoveModuleRegisters();
        }
        TScreenFrames::SetConfigurationFactory({});
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        ConfigurationFixture::TearDown();
    }

    std::unique_ptr<TFormMain> m_form;
};

/// The main window in English beside a simulated device, which the test serves on `m_link`; afterwards
/// the window goes first, then the program's connection, then the line, and the password rules' country
/// is the system's again.
class DeviceWindowFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        UseEnglish();
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_form.reset();
        CCommunicationController::CloseTcp();
        m_link.reset();
        CDevicePassword::SetCountryProvider({});
        MainWindowFixture::TearDown();
    }

    DeviceSimulator m_simulator{1};
    std::unique_ptr<SimLink> m_link;
};
} // namespace ConfigurationTest
