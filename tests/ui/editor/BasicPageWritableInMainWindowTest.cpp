// The Basic page takes only what the device takes now, as the list pages do: with DHCP on, the KG100's
// addresses are shown as the device holds them and take no typing; DHCP turned off on the same page
// makes them editable at once, and DHCP turned on again takes that back. The device is the shipped
// KG100 served by the simulated device over loopback TCP.
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "model/CRegisterValueCache.h"
#include "ui/pages/TFrameBasicConfiguration.h"
#include "ui/pages/TFrameEdit.h"
#include "ui/pages/TFrameRadioButton.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
const QString kDhcp = QStringLiteral("HR_DHCP");

struct TAddressCase
{
    const char* name;
    const char* id;
    const char* typed;
};

void PrintTo(const TAddressCase& row, std::ostream* out) { *out << row.name; }

const TAddressCase kAddressCases[] = {
    {"Address", "VR_IP", "192.168.1.30"},
    {"Mask", "VR_MASK", "255.255.0.0"},
    {"Gateway", "VR_GATEWAY", "192.168.1.254"},
};

class BasicPageWritableInMainWindowTest : public DeviceWindowFixture,
                                          public ::testing::WithParamInterface<TAddressCase>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        m_device = CatalogueDevice(QStringLiteral("KG100"));
        ASSERT_TRUE(m_device);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        options.seeds = {{QStringLiteral("DHCP"), QStringLiteral("1")}};
        QString error;
        m_link = ServeOnLink(*m_device, options, m_simulator, SimLink::Medium::ModbusTcp, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    /// The main window showing the device as read, on its Basic page.
    TFrameConfigurationScreen* ReadOntoBasicPage()
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !UseDevice(QStringLiteral("KG100"))) {
            ADD_FAILURE() << "the description was not loaded";
            return nullptr;
        }
        UseLine(*m_link, SimLink::Medium::ModbusTcp);
        EXPECT_EQ(CC::ReadRegisterList(AllRegisters(*m_device), 0, 65535, false), CC::kResultOk);
        m_form->SetCurrentDeviceCopy(*m_device);
        m_form->ShowConfigurationScreen(false, false, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt() && screen->IsBasicPageBuilt(); },
                             kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        screen->SelectConfigPage(TFrameConfigurationScreen::kBasicPage);
        return screen;
    }

    /// The Basic page's row of the register (rows are rebuilt when their registers change).
    template <typename TRow> static TRow* BasicRow(TFrameConfigurationScreen& screen, const QString& id)
    {
        for (int i = 0;; ++i) {
            auto* frame = screen.BasicPage()->findChild<QFrame*>(QStringLiteral("Frame_Basic_%1").arg(i));
            if (frame == nullptr) {
                return nullptr;
            }
            if (auto* row = qobject_cast<TRow*>(frame); row && row->Row()->GetUniqueIdentifier() == id) {
                return row;
            }
        }
    }

    /// Clicks the DHCP option at the position, as the user does.
    static void ChooseDhcp(TFrameConfigurationScreen& screen, int position)
    {
        auto* dhcp = BasicRow<TFrameRadioButton>(screen, kDhcp);
        ASSERT_NE(dhcp, nullptr);
        auto* option = dhcp->findChild<QAbstractButton*>(QStringLiteral("Option%1").arg(position));
        ASSERT_NE(option, nullptr);
        QTest::mouseClick(option, Qt::LeftButton);
        ASSERT_EQ(RL::GetValue(kDhcp), position);
    }

    /// Types the text into the row's field and leaves it with Enter.
    static void TypeAndLeave(QLineEdit& edit, const QString& text)
    {
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }

    std::shared_ptr<Device> m_device;
};

std::string CaseName(const ::testing::TestParamInfo<TAddressCase>& info) { return info.param.name; }
} // namespace

TEST_P(BasicPageWritableInMainWindowTest, AnAddressIsEditableOnlyWhileDhcpIsOff)
{
    const TAddressCase& row = GetParam();
    const QString id = QLatin1String(row.id);
    TFrameConfigurationScreen* screen = ReadOntoBasicPage();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(RL::GetValue(kDhcp), 1);
    const int64_t read = RL::GetValue(id);
    TFrameEdit* edit = BasicRow<TFrameEdit>(*screen, id);
    ASSERT_NE(edit, nullptr);
    const QString shown = edit->edtValue->text();

    // DHCP on: shown as the device holds it, nothing typed is taken.
    EXPECT_TRUE(edit->edtValue->isReadOnly());
    TypeAndLeave(*edit->edtValue, QLatin1String(row.typed));
    EXPECT_EQ(RL::GetValue(id), read);
    edit = BasicRow<TFrameEdit>(*screen, id);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->edtValue->text(), shown);
    EXPECT_FALSE(screen->GetValuesChanged());

    // DHCP off on the same page: editable at once, and what is typed is taken.
    ChooseDhcp(*screen, 0);
    edit = BasicRow<TFrameEdit>(*screen, id);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->edtValue->isReadOnly());
    TypeAndLeave(*edit->edtValue, QLatin1String(row.typed));
    EXPECT_NE(RL::GetValue(id), read);
    edit = BasicRow<TFrameEdit>(*screen, id);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->edtValue->text(), QLatin1String(row.typed));

    // DHCP on again: the field is read-only again.
    ChooseDhcp(*screen, 1);
    edit = BasicRow<TFrameEdit>(*screen, id);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->edtValue->isReadOnly());
}

INSTANTIATE_TEST_SUITE_P(Addresses, BasicPageWritableInMainWindowTest, ::testing::ValuesIn(kAddressCases),
                         CaseName);
