// End to end: two shipped sample devices, each served by its own simulated device on its own loopback
// TCP port and remembered on the scan screen, are opened one after the other from their tiles in one
// main window (the second, Back, the first, Back, the second). Every row the configuration screen
// shows holds what the device on the wire holds, never what the device opened before held.
#include <functional>
#include <iostream>

#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "ScanTile.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CModBusTCP.h"
#include "comm/ServedDescription.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CFilesController.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/MainWindowFixture.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"
#include "ui/scan/TFormMainScanHost.h"
#include "ui/scan/TFrameDeviceImage.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

namespace RL = CRegistersLogicController;

namespace {
constexpr int kWaitMs = 60000;
constexpr int kTcp = TFrameDeviceScanScreen::kTcp;

struct TPairCase
{
    QString first;
    QString second;
};

void PrintTo(const TPairCase& row, std::ostream* out)
{
    *out << row.first.toStdString() << " then " << row.second.toStdString();
}

/// One served sample: its description, the simulated device and its TCP line.
struct TServed
{
    QString file;
    Device description;
    DescriptionDevice::TServedDevice served;
    std::unique_ptr<DeviceSimulator> simulator;
    std::unique_ptr<SimLink> link;
};

std::vector<TPairCase> Pairs()
{
    // Listed by name only: the descriptions are read once the program's state exists.
    const QStringList files = ServedDescription::ShippedDeviceDescriptions();
    std::vector<TPairCase> pairs;
    for (const QString& first : files) {
        for (const QString& second : files) {
            if (first != second) {
                pairs.push_back({first, second});
            }
        }
    }
    return pairs;
}

QSet<QString> Identifiers(const Device& description)
{
    QSet<QString> identifiers;
    for (const auto& reg : std::as_const(*description.GetDeviceRegisters().GetRegisters())) {
        identifiers.insert(reg->GetInformation()->GetUniqueIdentifier());
    }
    return identifiers;
}

QString CaseName(const TPairCase& row)
{
    QString name = QFileInfo(row.first).completeBaseName() + QStringLiteral("Then") +
                   QFileInfo(row.second).completeBaseName();
    name.remove(QLatin1Char('_'));
    return name;
}

class DeviceAfterDeviceEndToEndTest : public MainWindowFixture,
                                      public ::testing::WithParamInterface<TPairCase>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        DescriptionDevice::InstallProgramReaders();
        // The window loads the shipped descriptions and builds its real screens, as the program does.
        CDeviceDescriptionController::SetDescriptorsFolder(ServedDescription::ShippedFolder());
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        TScanScreenRegistration::Register();
        TFrameConfigurationScreen::RegisterFactory();
        // No password prompt: these openings are about values.
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("BR"); });
        RL::ClearValues();
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        TScreenFrames::SetConfigurationFactory({});
        CDevicePassword::SetCountryProvider({});
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        (void)CCommunicationController::CloseTcp();
        m_served.clear();
        RL::ClearValues();
    }

    /// Serves the sample on a new TCP port and remembers it on the scan screen under its file name;
    /// false when the simulated device cannot serve that description.
    bool ServeAndRemember(const QString& file)
    {
        auto served = std::make_unique<TServed>();
        served->file = file;
        QString error;
        if (!DescriptionDevice::LoadDescription(ServedDescription::Shipped(file), served->description,
                                                &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        if (!DescriptionDevice::Build(served->description, options, &served->served, &error)) {
            std::cout << "devsim does not serve " << file.toStdString() << ": " << error.toStdString()
                      << '\n';
            return false;
        }
        served->simulator = std::make_unique<DeviceSimulator>(1);
        DescriptionDevice::Serve(*served->simulator, served->served);
        served->link = SimLink::Start(*served->simulator, SimLink::Medium::ModbusTcp, 0, &error);
        if (!served->link) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }

        DeviceTCP remembered;
        remembered.DeviceID = QString::number(served->description.GetIdentification().GetDeviceIdentifier());
        remembered.ConnectionName = QFileInfo(file).completeBaseName();
        remembered.Protocol = QStringLiteral("0");
        remembered.IpUrl = QStringLiteral("127.0.0.1");
        remembered.Port = QString::number(served->link->Port());
        remembered.ModbusAddress = QStringLiteral("1");
        remembered.DeviceName = served->description.GetAbout().GetProductName();
        remembered.Timeout = QString::number(ServedDescription::kReplyTimeoutMs);
        remembered.Device = served->description;
        QDir().mkpath(CFilesController::GetDevicesFolder());
        if (CFilesController::AddTCPDevice(remembered, CFilesController::GetDevicesFolder() +
                                                           QStringLiteral("TCP_IP_Devices.ini")) != 0) {
            ADD_FAILURE() << "could not remember " << file.toStdString();
            return false;
        }
        m_served.push_back(std::move(served));
        return true;
    }

    TFrameDeviceScanScreen* ScanScreen() const
    {
        return m_form ? dynamic_cast<TFrameDeviceScanScreen*>(m_form->DeviceScanScreen()) : nullptr;
    }

    /// Clicks the served device's tile and waits for its configuration screen to be built.
    TFrameConfigurationScreen* Open(const TServed& served)
    {
        ScanTiles::TFrameDeviceImage* tile =
            m_form ? ConfigurationTest::ShownTcpTile(*m_form, served.link->Port(), kWaitMs) : nullptr;
        EXPECT_NE(tile, nullptr) << "no tile for " << served.file.toStdString();
        if (tile == nullptr) {
            return nullptr;
        }
        QTest::mousePress(tile->btnImage, Qt::LeftButton);
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        EXPECT_NE(screen, nullptr) << served.file.toStdString() << " did not open";
        EXPECT_EQ(m_form->ScreenState(), 4);
        if (screen != nullptr &&
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kWaitMs)) {
            ADD_FAILURE() << "the pages of " << served.file.toStdString() << " were not built";
            return nullptr;
        }
        return screen;
    }

    /// What each shown row shows, in page order: its register and its text or chosen option.
    static QStringList ShownTexts(TFrameConfigurationScreen& screen)
    {
        QStringList texts;
        ForEachShownRow(screen, [&texts](const TFrameRegisterList& row) {
            const QString shown = row.cbbTeste->isVisibleTo(&row)  ? row.cbbTeste->currentText()
                                  : row.edtTime->isVisibleTo(&row) ? row.edtTime->text()
                                                                   : row.edtValue->text();
            texts.append(row.registerId + QStringLiteral(" = ") + shown);
        });
        return texts;
    }

    /// Every row of every list page holds the device's word for its register and shows its text.
    static void ExpectRowsShowTheDevice(TFrameConfigurationScreen& screen, const TServed& served)
    {
        SCOPED_TRACE(served.file.toStdString());
        const QString personalization =
            served.description.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
        int rows = 0;
        ForEachShownRow(screen, [&](const TFrameRegisterList& row) {
            ExpectRowShowsTheDevice(row, served, personalization);
            ++rows;
        });
        EXPECT_GT(rows, 0);
    }

    static void ExpectRowShowsTheDevice(const TFrameRegisterList& row, const TServed& served,
                                        const QString& personalization)
    {
        const QString id = row.registerId;
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(Identifiers(served.description).contains(id))
            << "a row for a register the open device does not have";
        const auto reg = RL::FindRegister(id);
        const auto information = reg->GetInformation();
        if (information->IsPhysical() && id != personalization) {
            const std::optional<uint16_t> word = served.served.registers.Holding(information->GetAddress());
            ASSERT_TRUE(word.has_value());
            const int64_t expected = RL::IsSigned(*reg) ? static_cast<int64_t>(static_cast<int16_t>(*word))
                                                        : static_cast<int64_t>(*word);
            EXPECT_EQ(RL::GetReadValue(id), expected);
        }
        const SharedStringList options = RL::GetOptionList(id, true);
        const CRegisterRows::TRowSettings settings =
            CRegisterRows::ChooseRowSettings(*reg, !options->isEmpty());
        if (settings.hasOptions) {
            const int index = CRegisterRows::OptionIndexOfText(RL::GetDisplayText(id, false, true));
            ASSERT_TRUE(CRegisterRows::IsOptionIndexInRange(index));
            EXPECT_EQ(row.cbbTeste->currentIndex(), index);
            return;
        }
        if (settings.valueType == CRegisterRows::kValueHour || settings.file) {
            return;
        }
        const QString text = CTranslationController::Translate(RL::GetDisplayText(id, false, false));
        // What the program puts in the edit may be held to the edit's length.
        EXPECT_EQ(row.edtValue->text(), text.left(row.edtValue->maxLength()));
    }

    std::vector<std::unique_ptr<TServed>> m_served;
};
} // namespace

// The second device is opened first in the fresh window too: what it shows then is what it must
// show again after the other device, also in rows that no word of the device holds.
TEST_P(DeviceAfterDeviceEndToEndTest, TheSecondDeviceShowsItsOwnValues)
{
    if (!ServeAndRemember(GetParam().first) || !ServeAndRemember(GetParam().second)) {
        GTEST_SKIP() << "the simulated device serves only one of the two";
    }
    const TServed& first = *m_served[0];
    const TServed& second = *m_served[1];
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    ASSERT_NE(ScanScreen(), nullptr);
    ScanScreen()->SetActivePage(kTcp);

    TFrameConfigurationScreen* screen = Open(second);
    ASSERT_NE(screen, nullptr);
    ExpectRowsShowTheDevice(*screen, second);
    const QStringList shownFresh = ShownTexts(*screen);
    form.btnBackClick();
    ASSERT_EQ(form.ScreenState(), 1);

    screen = Open(first);
    ASSERT_NE(screen, nullptr);
    ExpectRowsShowTheDevice(*screen, first);
    form.btnBackClick();
    ASSERT_EQ(form.ScreenState(), 1);
    // Leaving the device ends its connection.
    EXPECT_FALSE(CCommunicationController::GetModBusTCP().IsConnected());

    screen = Open(second);
    ASSERT_NE(screen, nullptr);
    ExpectRowsShowTheDevice(*screen, second);
    EXPECT_EQ(ShownTexts(*screen), shownFresh);
    // Nothing of the device opened before is left for a rule, a read-block switch or a file to find.
    const QSet<QString> secondIds = Identifiers(second.description);
    for (const QString& id : Identifiers(first.description)) {
        if (!secondIds.contains(id)) {
            EXPECT_EQ(RL::GetValue(id), RL::NoValue) << id.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, DeviceAfterDeviceEndToEndTest, ::testing::ValuesIn(Pairs()),
                         [](const auto& row) { return CaseName(row.param).toStdString(); });
