// The batch send set-up: which panels a description and the screen ask for, and Apply's checks, which
// refuse bad input without touching the connection and hand good choices to the batch send.
#include "ui/editor/TFrameBatchConfiguration.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/MemoryPasswordStore.h"

namespace {
// Three of the maker's USB ports and another maker's port.
class TFakePorts : public ISerialPortEnumerator
{
public:
    // Combo rows and positions in this list differ on purpose: the other maker's port stands
    // second, so once it is filtered out, combo row 1 is /dev/ttyUSB2 and not /dev/ttyUSB1.
    std::vector<TSerialPortInfo> AvailablePorts() const override
    {
        const auto port = [](const char* path, const char* name, uint16_t vendor) {
            TSerialPortInfo info;
            info.systemLocation = QString::fromLatin1(path);
            info.description = QString::fromLatin1(name);
            info.hasVendorIdentifier = true;
            info.vendorIdentifier = vendor;
            return info;
        };
        return {port("/dev/ttyUSB0", "Karvo USB A", CSerialPortEnumerator::kMakerUsbVendorId),
                port("/dev/ttyUSB1", "Other maker", 0x1234),
                port("/dev/ttyUSB2", "Karvo USB B", CSerialPortEnumerator::kMakerUsbVendorId),
                port("/dev/ttyUSB3", "Karvo USB C", CSerialPortEnumerator::kMakerUsbVendorId)};
    }
    // Every path can be opened here, so a refused Apply in these tests comes from a typed field
    // and not from the port.
    bool CanOpen(const QString&) const override { return true; }
    QString ByIdName(const QString&) const override { return {}; }
};

// Only the password flag varies between the descriptions built here. The rest stays empty or
// fixed, so a difference between two frames comes from that flag or from the optionsHidden
// argument.
Device Model(bool validatePassword)
{
    const DeviceRegisters registers(
        MakeSharedList<CRegister>(), IdentificationRegisters(), CommunicationRegisters(),
        ProtectionRegisters(QStringLiteral("HR_AUTH"), QString(), validatePassword, 4, 6),
        OpenSessionRegisters(), QString());
    return Device(DeviceIdentification(), About(), QString(), QString(), registers, Communication(),
                  AfterReadRule(), RackDimensions(), LocalModulesList(), RegisterBlockArrays(),
                  CompatibleModules(MakeSharedStringList()), ModuleChannels(), RegisterFields(),
                  MakeSharedStringList());
}

class TFrameBatchConfigurationTest : public ::testing::Test
{
protected:
    // The controller's state is static and outlives a test, so it is reset first and then filled.
    // The memory store goes in before the password is set, which keeps that write out of any store
    // used earlier. /dev/ttyS9 is none of the fake ports, so a test can tell an untouched
    // connection from one that Apply has changed.
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetPassword(QString());
        ParametersCommunication parameters;
        parameters.Port = "/dev/ttyS9";
        CConfigurationController::SetCommunicationParameters(parameters);
    }
    void TearDown() override { CConfigurationController::ResetState(); }

    // The frame keeps a callback that captures this fixture and is given a pointer to m_ports, so
    // it must not outlive the test. Each test holds it in a local variable for that reason. It is
    // shown here because isVisible() on a panel is false while its window is hidden.
    std::unique_ptr<TFrameBatchConfiguration> Frame(bool validatePassword, bool optionsHidden)
    {
        auto frame = std::make_unique<TFrameBatchConfiguration>(nullptr, Model(validatePassword),
                                                                optionsHidden, &m_ports);
        // Choices are recorded instead of sent: an empty m_sent means that Apply refused, and one
        // entry means that it went through once.
        frame->SetSendToDevices(
            [this](const TFrameBatchConfiguration::TBatchChoice& choice) { m_sent.push_back(choice); });
        frame->show();
        frame->activateWindow();
        return frame;
    }

    static QByteArray Port() { return CConfigurationController::GetCommunicationParameters().Port; }

    TFakePorts m_ports;
    std::vector<TFrameBatchConfiguration::TBatchChoice> m_sent;
};

struct TLayoutCase
{
    const char* name;
    bool validatePassword;
    bool optionsHidden;
    // The expected heights add up by panel: the password panel takes 80 (570 - 490) and the
    // options panel 220 (570 - 350). With both gone, 570 - 80 - 220 leaves 270.
    int height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the bytes of the row.
void PrintTo(const TLayoutCase& row, std::ostream* out) { *out << row.name; }

const TLayoutCase kLayoutCases[] = {
    {"PasswordAndOptions", true, false, 570},
    {"OptionsOnly", false, false, 490},
    {"PasswordOnly", true, true, 350},
    {"Neither", false, true, 270},
};

class TFrameBatchLayoutTest : public TFrameBatchConfigurationTest,
                              public ::testing::WithParamInterface<TLayoutCase>
{
};
} // namespace

TEST_P(TFrameBatchLayoutTest, HiddenPanelsLeaveNoGap)
{
    const TLayoutCase& row = GetParam();
    const auto frame = Frame(row.validatePassword, row.optionsHidden);
    // The password panel follows the device description, while the options panel follows the
    // constructor argument, so each is checked against its own flag.
    EXPECT_EQ(frame->pnlPassword->isVisible(), row.validatePassword);
    EXPECT_EQ(frame->pnlOptions->isVisible(), !row.optionsHidden);
    EXPECT_EQ(frame->height(), row.height);
    EXPECT_EQ(frame->width(), 500);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Panels, TFrameBatchLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TFrameBatchConfigurationTest, OnlyTheMakersPortsAreOfferedAndOpeningChangesNoConnection)
{
    const auto frame = Frame(false, false);
    QStringList items;
    for (int i = 0; i < frame->ComboPort->count(); ++i) {
        items.append(frame->ComboPort->itemText(i));
    }
    EXPECT_EQ(items, QStringList({QStringLiteral("Karvo USB A"), QStringLiteral("Karvo USB B"),
                                  QStringLiteral("Karvo USB C")}));
    EXPECT_TRUE(frame->btnApply->isEnabled());
    // The combo already stands on its first port when the frame opens, yet the stored port must
    // stay as it was until Apply.
    EXPECT_EQ(Port(), QByteArray("/dev/ttyS9"));
}

namespace {
struct TRefusalCase
{
    const char* name;
    // This and the focused field are object names looked up with findChild(), so they must match
    // the names of the widgets exactly.
    const char* option; // the option chosen
    const char* address;
    const char* range;
    const char* password;
    const char* focused; // the field that takes the focus
};

void PrintTo(const TRefusalCase& row, std::ostream* out) { *out << row.name; }

// Each row has one bad field and valid text in the others its option uses, so the focus can be
// traced to a single check. 256 is the first number that does not fit the uint8_t addresses of a
// choice.
const TRefusalCase kRefusalCases[] = {
    {"EmptyAddress", "OptionAddress", "", "", "1234", "edtAddress"},
    {"AddressAbove255", "OptionAddress", "256", "", "1234", "edtAddress"},
    {"BackwardsRange", "OptionRange", "1", "5-3", "1234", "edtRange"},
    {"UnfinishedRange", "OptionRange", "1", "7-", "1234", "edtRange"},
    {"EmptyItem", "OptionRange", "1", "1;;2", "1234", "edtRange"},
    {"DashAlone", "OptionRange", "1", "-", "1234", "edtRange"},
    {"EmptyPassword", "OptionAsk", "1", "", "", "edtPassword"},
};

class TFrameBatchRefusalTest : public TFrameBatchConfigurationTest,
                               public ::testing::WithParamInterface<TRefusalCase>
{
};
} // namespace

TEST_P(TFrameBatchRefusalTest, ARefusedApplyFocusesTheFieldAndChangesNothing)
{
    const TRefusalCase& row = GetParam();
    // Both panels are asked for, so every field named in the table is on screen and can take the
    // focus.
    const auto frame = Frame(true, false);
    frame->findChild<QRadioButton*>(QString::fromLatin1(row.option))->setChecked(true);
    // setText() bypasses a field's validator, so the bad text reaches Apply's own checks even
    // where typing it would be stopped.
    frame->edtAddress->setText(QString::fromLatin1(row.address));
    frame->edtRange->setText(QString::fromLatin1(row.range));
    frame->edtPassword->setText(QString::fromLatin1(row.password));
    QTest::mouseClick(frame->btnApply, Qt::LeftButton);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(Port(), QByteArray("/dev/ttyS9"));
    // The click may give the focus to the button first, so this holds only when Apply itself moves
    // it to the refused field.
    EXPECT_EQ(frame->focusWidget(), frame->findChild<QWidget*>(QString::fromLatin1(row.focused)));
}

INSTANTIATE_TEST_SUITE_P(Inputs, TFrameBatchRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TFrameBatchConfigurationTest, ApplyTakesThePortAndHandsTheListAndPasswordToTheSend)
{
    const auto frame = Frame(true, false);
    frame->ComboPort->setCurrentIndex(1);
    frame->OptionRange->setChecked(true);
    frame->edtRange->setText(QStringLiteral("1;3-4;3"));
    frame->edtPassword->setText(QStringLiteral("7"));
    QTest::mouseClick(frame->btnApply, Qt::LeftButton);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent.front().mode, TFrameBatchConfiguration::kModeRange);
    // The list keeps the order typed and does not drop duplicates: 1, then 3-4 opened into 3 and
    // 4, then 3 again.
    EXPECT_EQ(m_sent.front().addresses, QList<uint8_t>({1, 3, 4, 3}));
    // A short password is filled with leading zeros, so 7 arrives as 0007.
    EXPECT_EQ(m_sent.front().password, QStringLiteral("0007"));
    EXPECT_TRUE(m_sent.front().passwordCheck);
    EXPECT_EQ(Port(), QByteArray("/dev/ttyUSB2"));
}

TEST_F(TFrameBatchConfigurationTest, HiddenOptionsSendWithoutAddresses)
{
    const auto frame = Frame(false, true);
    QTest::mouseClick(frame->btnApply, Qt::LeftButton);
    ASSERT_EQ(m_sent.size(), 1u);
    // With the options hidden there is no choice to read, so the mode says so and the list stays
    // empty. The port is still taken from the combo's first row.
    EXPECT_EQ(m_sent.front().mode, TFrameBatchConfiguration::kModeNoOptions);
    EXPECT_TRUE(m_sent.front().addresses.isEmpty());
    EXPECT_EQ(Port(), QByteArray("/dev/ttyUSB0"));
}

// Each field's panel shows its border while the mouse is over it; the password field's panel shares the
// address field's handlers and highlights itself, not the address field's.
TEST_F(TFrameBatchConfigurationTest, FieldPanelsShowABorderWhileTheMouseIsOverThem)
{
    const auto frame = Frame(true, false);
    for (QFrame* panel :
         {frame->pnlValue, frame->AdvSmoothPanel1, frame->AdvSmoothPanel2, frame->AdvSmoothPanel4}) {
        QEvent enter(QEvent::Enter);
        // sendEvent() calls the handlers before it returns, so the property can be read at once
        // and no real mouse is needed.
        QCoreApplication::sendEvent(panel, &enter);
        for (QFrame* other :
             {frame->pnlValue, frame->AdvSmoothPanel1, frame->AdvSmoothPanel2, frame->AdvSmoothPanel4}) {
            // All four panels are checked after each enter, which catches a shared handler that
            // marks the wrong one.
            EXPECT_EQ(other->property("hovered").toBool(), other == panel)
                << panel->objectName().toStdString() << " entered, " << other->objectName().toStdString();
        }
        // The panel is left before the next is entered, because each round expects its own panel
        // to be the only one marked.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(panel, &leave);
        EXPECT_FALSE(panel->property("hovered").toBool()) << panel->objectName().toStdString();
    }
}
