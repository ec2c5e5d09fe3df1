// A configuration fixture for tests that run the whole main window over the shipped descriptions:
// the usage notice already answered, the catalogue loaded, the configuration screen registered; the
// window, its pending dialog answers and a rack's module registers gone afterwards.
#pragma once

#include <memory>

#include <QtCore/QDir>

#include "ConfigurationFixture.h"
#include "services/IniFile.h"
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
} // namespace ConfigurationTest
