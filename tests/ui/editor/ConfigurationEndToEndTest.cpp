// End to end: each shipped sample device served by the simulated device over loopback TCP and a
// pseudo-terminal is read through the communication operations into the value cache, and the
// configuration screen then shows every register of every page in the row and editor its
// description asks for, with the value read from the device.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "ShownRows.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "services/CTranslationController.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kBuildTimeoutMs = 60000;
constexpr int kReplyTimeoutMs = 1000;

struct TEndToEndCase
{
    QString file;
    SimLink::Medium medium;
};

void PrintTo(const TEndToEndCase& row, std::ostream* out) { *out << row.file.toStdString(); }

std::vector<TEndToEndCase> Cases()
{
    const QDir dir(ShippedFolder());
    QStringList files =
        dir.entryList({QStringLiteral("*.kdd"), QStringLiteral("*KDD*.json")}, QDir::Files, QDir::Name);
    std::vector<TEndToEndCase> cases;
    for (const QString& file : files) {
        cases.push_back({file, SimLink::Medium::ModbusTcp});
        cases.push_back({file, SimLink::Medium::Pty});
    }
    return cases;
}

void UseLine(const SimLink& link, SimLink::Medium medium)
{
    CConfigurationController::SetPassword(QString());
    CC::CloseTcp();
    ParametersCommunication parameters;
    parameters.Address = 1;
    parameters.Timeout = kReplyTimeoutMs;
    parameters.BaudRateIndex = 7;
    parameters.Parity = 2;
    if (medium == SimLink::Medium::Pty) {
        parameters.ProtocolType = CC::kProtocolSerial;
        parameters.Port = link.PtyPath().toUtf8();
    } else {
        parameters.ProtocolType = CC::kProtocolTcp;
        parameters.TcpProtocolType = 0;
        parameters.IpUrl = QStringLiteral("127.0.0.1");
        parameters.IpUrlAnsi = "127.0.0.1";
        parameters.TcpPort = link.Port();
    }
    CConfigurationController::SetCommunicationParameters(parameters);
}

TRegisterList AllRegisters(const Device& device)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        list->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    return list;
}

/// Row i shows register id with its editor and the value read from the device.
void ExpectRowShowsReadValue(const TFrameRegisterList& row, const Device& device)
{
    const QString id = row.registerId;
    SCOPED_TRACE(id.toStdString());
    const auto reg = RL::FindRegister(id);
    const auto information = reg->GetInformation();
    const SharedStringList options = RL::GetOptionList(id, true);
    const CRegisterRows::TRowSettings settings = CRegisterRows::ChooseRowSettings(*reg, !options->isEmpty());
    if (information->IsPhysical() &&
        id != device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization()) {
        EXPECT_NE(RL::GetReadValue(id), RL::NoValue);
    }
    if (settings.hasOptions) {
        ASSERT_TRUE(row.cbbTeste->isVisibleTo(&row));
        const int index = CRegisterRows::OptionIndexOfText(RL::GetDisplayText(id, false, true));
        ASSERT_TRUE(CRegisterRows::IsOptionIndexInRange(index));
        EXPECT_EQ(row.cbbTeste->currentIndex(), index);
        EXPECT_EQ(row.cbbTeste->currentText(), CTranslationController::Translate(options->at(index)));
        return;
    }
    const QString text = CTranslationController::Translate(RL::GetDisplayText(id, false, false));
    if (settings.valueType == CRegisterRows::kValueHour) {
        ASSERT_TRUE(row.edtTime->isVisibleTo(&row));
        return;
    }
    ASSERT_TRUE(row.edtValue->isVisibleTo(&row));
    EXPECT_EQ(row.edtValue->echoMode() == QLineEdit::Password, settings.hideText);
    if (!settings.file) {
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(row.edtValue->text(), text) << "the whole value, whatever the typing limit";
    }
}

class ConfigurationEndToEndTest : public ConfigurationFixture,
                                  public ::testing::WithParamInterface<TEndToEndCase>
{
protected:
    void TearDown() override
    {
        CC::CloseTcp();
        m_link.reset();
        ConfigurationFixture::TearDown();
    }

    std::unique_ptr<SimLink> m_link;
    DeviceSimulator m_simulator{1};
};
} // namespace

TEST_P(ConfigurationEndToEndTest, EveryValueReadShowsInItsRowAndEditor)
{
    Device description;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(ShippedFolder() + QLatin1Char('/') + GetParam().file,
                                                   description, &error))
        << error.toStdString();
    const auto device = CatalogueDevice(description.GetAbout().GetProductName());
    ASSERT_TRUE(device);
    DescriptionDevice::TOptions options;
    options.password = DescriptionDevice::DefaultPassword();
    DescriptionDevice::TServedDevice served;
    ASSERT_TRUE(DescriptionDevice::Build(*device, options, &served, &error)) << error.toStdString();
    DescriptionDevice::Serve(m_simulator, served);
    m_link = SimLink::Start(m_simulator, GetParam().medium, 0, &error);
    ASSERT_TRUE(m_link) << error.toStdString();
    UseLine(*m_link, GetParam().medium);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(*device), 0, 65535, false), CC::kResultOk);
    for (const auto& reg : std::as_const(*device->GetDeviceRegisters().GetRegisters())) {
        RL::ComposeValue(reg->GetInformation()->GetUniqueIdentifier());
    }

    TFrameConfigurationScreen screen(nullptr, {}, false);
    screen.LoadDevice();
    screen.SetPageEventsEnabled(true);
    screen.resize(1135, 600);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.AreListPagesBuilt(); }, kBuildTimeoutMs));
    int rows = 0;
    ForEachShownRow(screen, [&](const TFrameRegisterList& row) {
        ExpectRowShowsReadValue(row, *device);
        ++rows;
    });
    EXPECT_GT(rows, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, ConfigurationEndToEndTest, ::testing::ValuesIn(Cases()),
                         [](const auto& row) {
                             QString name = QFileInfo(row.param.file).completeBaseName();
                             name.remove(QLatin1Char('_'));
                             return (name + (row.param.medium == SimLink::Medium::Pty
                                                 ? QStringLiteral("Pty")
                                                 : QStringLiteral("Tcp")))
                                 .toStdString();
                         });
