// The serial-port settings frame: what it shows of the current connection, the port list, and Apply
// with its refusals and what it stores.

#include "ui/scan/TFrameCommunication.h"

#include <functional>
#include <map>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "support/ProgramLook.h"
#include "ui/scan/CSerialPortSettings.h"

namespace PS = CSerialPortSettings;

namespace {
// Runs the settings frame against a faked port list and a known connection held by the
// configuration controller. SetUp stores that connection before a test builds its frame, because
// the frame takes its first values from there. Tests then change the child widgets, found by
// object name, apply, and read the controller back. The refusal cases each spoil a frame that is
// otherwise good, and expect one particular message and an unchanged connection. The controller's
// state is shared by the whole program, so it is reset before and after each test.
constexpr int kEnglish = 1;

// Stands in for the system's ports, so the tests do not depend on the machine. Both fields are
// public and are filled before a frame is built.
class FakeEnumerator : public ISerialPortEnumerator
{
public:
    std::vector<TSerialPortInfo> ports;
    std::map<QString, QString> byId;

    std::vector<TSerialPortInfo> AvailablePorts() const override { return ports; }
    // Every port counts as one that can be opened, so access rights play no part in these tests.
    bool CanOpen(const QString&) const override { return true; }
    QString ByIdName(const QString& systemLocation) const override
    {
        // A port without an entry gives an empty name, and the frame then shows its device path,
        // as for /dev/ttyUSB0.
        const auto found = byId.find(systemLocation);
        return found == byId.end() ? QString() : found->second;
    }
};

// The connection each test starts from, and the value the refusal tests compare with afterwards.
// The address is held twice, as text and as bytes, and both must say the same.
ParametersCommunication Current()
{
    ParametersCommunication p;
    p.Port = "/dev/ttyUSB1";
    p.BaudRateIndex = 3;
    p.DataBits = 0;
    p.Parity = 1;
    p.StopBits = 0;
    p.Timeout = 1500;
    p.Address = 42;
    p.IpUrl = QStringLiteral("plc.local");
    p.IpUrlAnsi = "plc.local";
    p.ProtocolType = 1;
    p.TcpProtocolType = 1;
    p.TcpPort = 1502;
    return p;
}

class TFrameCommunicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, so that nothing an earlier test stored is left when the language and the
        // connection are set.
        CConfigurationController::ResetState();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(kEnglish);
        CConfigurationController::SetCommunicationParameters(Current());
        // Three ports, of which only /dev/ttyUSB1 gets a by-id name below. The list therefore
        // mixes both ways of showing a port.
        m_ports.ports = {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB serial"), true, 0x0403},
                         {QStringLiteral("/dev/ttyUSB1"), QStringLiteral("USB serial"), true, 0x3E2A},
                         {QStringLiteral("/dev/ttyS0"), QString(), false, 0}};
        m_ports.byId[QStringLiteral("/dev/ttyUSB1")] =
            QStringLiteral("/dev/serial/by-id/usb-Orvalis_X1-if00");
    }

    void TearDown() override
    {
        // An answer left by a failed test must not reach a dialog of the next one.
        TestSupport::CancelDialogAnswers();
        CConfigurationController::ResetState();
    }

    // Records a failure when the widget is missing but still returns null, since ASSERT_NE cannot
    // be used in a function that returns a value.
    template <class T> T* Child(const TFrameCommunication& frame, const char* name)
    {
        T* child = frame.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Keeps the order of the combo box, so comparing the result checks the order of the items too.
    static QStringList Items(QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        return items;
    }

    FakeEnumerator m_ports;
};

TEST_F(TFrameCommunicationTest, ShowsTheCurrentConnection)
{
    TFrameCommunication frame(nullptr, m_ports);
    EXPECT_EQ(Items(Child<QComboBox>(frame, "ComboPort")),
              (QStringList{"/dev/ttyUSB0", "/dev/serial/by-id/usb-Orvalis_X1-if00", "/dev/ttyS0"}));
    // The stored device path finds the item shown by its by-id name.
    EXPECT_EQ(Child<QComboBox>(frame, "ComboPort")->currentIndex(), 1);
    // Stored index 3 is the fourth item counted from 0, which reads 9600.
    EXPECT_EQ(Child<QComboBox>(frame, "ComboSecondBits")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Child<QComboBox>(frame, "ComboDataBits")->currentIndex(), 0);
    EXPECT_EQ(Child<QComboBox>(frame, "ComboParity")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(frame, "ComboStopBits")->currentIndex(), 0);
    EXPECT_EQ(Child<QLineEdit>(frame, "EditTimeout")->text(), QStringLiteral("1500"));
    EXPECT_EQ(Child<QLineEdit>(frame, "EditAddress")->text(), QStringLiteral("42"));
    EXPECT_EQ(Child<QComboBox>(frame, "ComboTCPProtocol")->currentIndex(), 1);
    EXPECT_EQ(Child<QLineEdit>(frame, "EditTCPPort")->text(), QStringLiteral("1502"));
    EXPECT_EQ(Child<QLineEdit>(frame, "EditTCPAddress")->text(), QStringLiteral("plc.local"));
}

TEST_F(TFrameCommunicationTest, CaptionsComeFromTheTextTable)
{
    TFrameCommunication frame(nullptr, m_ports);
    // Looks up the expected text in the same table, so the test pins the text numbers and not the
    // wording.
    const auto text = [](int number) { return CTranslationController::GetText(number); };
    EXPECT_EQ(Child<QGroupBox>(frame, "pnlSerial")->title(), text(15));
    EXPECT_EQ(Child<QLabel>(frame, "LabelPort")->text(), text(16));
    // Both port labels, serial and TCP, share text 16.
    EXPECT_EQ(Child<QLabel>(frame, "LabelTCPPort")->text(), text(16));
    EXPECT_EQ(Child<QLabel>(frame, "LabelSecondBits")->text(), text(17));
    EXPECT_EQ(Items(Child<QComboBox>(frame, "ComboParity")), (QStringList{text(20), text(21), text(22)}));
    EXPECT_EQ(Child<QGroupBox>(frame, "pnlModBus")->title(), text(24));
    // Upper case, as every other button row of the program.
    EXPECT_EQ(Child<QPushButton>(frame, "btnApply")->text(), QLocale().toUpper(text(26)));
    EXPECT_EQ(Child<QPushButton>(frame, "btnCancel")->text(), QLocale().toUpper(text(27)));
    EXPECT_EQ(Child<QLabel>(frame, "LabelModbusAddress")->text(), text(3875));
    EXPECT_EQ(Child<QLabel>(frame, "LabelTCPAdress")->text(), text(3874));
    EXPECT_EQ(Child<QGroupBox>(frame, "pnlTCP")->title(), text(1372));
    EXPECT_EQ(Child<QLabel>(frame, "LabelTCPProtocol")->text(), text(1373));
    // If the table had not been loaded, empty captions would equal empty texts above; this one
    // text shows that it has entries.
    EXPECT_FALSE(text(1373).isEmpty());
}

TEST_F(TFrameCommunicationTest, ButtonsStandInOneRowUnderTheSettingsAsTheProgramsOtherRows)
{
    // Kept as a local for the whole test so that the look is in force while the frame is built and
    // laid out.
    const TestSupport::ProgramLook look;
    ASSERT_TRUE(look.Loaded());
    TFrameCommunication frame(nullptr, m_ports);
    frame.resize(780, 560);
    frame.show();
    // The layout places the widgets when the frame is shown and its events are handled; positions
    // read earlier would not be the final ones.
    QCoreApplication::processEvents();
    const auto* apply = Child<QPushButton>(frame, "btnApply");
    const auto* cancel = Child<QPushButton>(frame, "btnCancel");
    // Child only records a missing button and returns null, so the test has to stop here before it
    // reads positions.
    ASSERT_TRUE(apply != nullptr && cancel != nullptr);
    // One row: the negative button at the left, the positive one at the right, both with the light and
    // the blue face of the program's rows.
    EXPECT_EQ(cancel->y(), apply->y());
    // right() is the last pixel inside the button, so a strictly smaller value means that the two
    // do not overlap.
    EXPECT_LT(cancel->geometry().right(), apply->x());
    EXPECT_TRUE(cancel->property("negative").toBool());
    EXPECT_FALSE(apply->property("negative").toBool());
    for (const char* panel : {"pnlSerial", "pnlTCP", "pnlModBus"}) {
        // Geometry is given in the parent's coordinates, so these comparisons rely on panels and
        // buttons having the same parent.
        const QRect settings = Child<QWidget>(frame, panel)->geometry();
        EXPECT_GT(apply->y(), settings.bottom()) << panel;
        EXPECT_LE(apply->geometry().right(), frame.width()) << panel;
    }
    // The row spans the settings: the positive button ends at their right edge.
    EXPECT_EQ(apply->geometry().right(), Child<QWidget>(frame, "pnlTCP")->geometry().right());
    EXPECT_EQ(cancel->x(), Child<QWidget>(frame, "pnlSerial")->x());
}

// Covers the list used when no port is found, and how stored values without a matching item are
// shown.
TEST_F(TFrameCommunicationTest, WithoutPortsTheDevicePathsAreOffered)
{
    // The enumerator has to be emptied before the frame is built, as the list is filled from it
    // then.
    m_ports.ports.clear();
    ParametersCommunication unknown = Current();
    unknown.Port = "/dev/ttyACM7";
    unknown.BaudRateIndex = 9; // no such item
    CConfigurationController::SetCommunicationParameters(unknown);
    TFrameCommunication frame(nullptr, m_ports);
    const QStringList items = Items(Child<QComboBox>(frame, "ComboPort"));
    // The paths run from number 0 to 63, which makes 64 items.
    ASSERT_EQ(items.size(), 64);
    EXPECT_EQ(items.front(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(items.back(), QStringLiteral("/dev/ttyUSB63"));
    // /dev/ttyACM7 is not among the offered paths, so the first item is selected instead.
    EXPECT_EQ(Child<QComboBox>(frame, "ComboPort")->currentIndex(), 0);
    // Unlike the port, an unknown rate selects nothing. Apply refuses that state, as the
    // NoBaudRate case shows.
    EXPECT_EQ(Child<QComboBox>(frame, "ComboSecondBits")->currentIndex(), -1);
}

TEST_F(TFrameCommunicationTest, AGoodApplyStoresTheSettings)
{
    TFrameCommunication frame(nullptr, m_ports);
    // Item 0 has no by-id name, so its plain device path is what gets stored. Data bits, stop bits
    // and TCP port are left alone to see what an untouched field stores.
    Child<QComboBox>(frame, "ComboPort")->setCurrentIndex(0);
    Child<QComboBox>(frame, "ComboSecondBits")->setCurrentIndex(7);
    Child<QComboBox>(frame, "ComboParity")->setCurrentIndex(2);
    Child<QLineEdit>(frame, "EditAddress")->setText(QStringLiteral("7"));
    Child<QLineEdit>(frame, "EditTimeout")->setText(QStringLiteral("800"));
    Child<QLineEdit>(frame, "EditTCPAddress")->setText(QStringLiteral("10.0.0.9"));
    Child<QComboBox>(frame, "ComboTCPProtocol")->setCurrentIndex(0);
    Child<QPushButton>(frame, "btnApply")->click();

    const ParametersCommunication stored = CConfigurationController::GetCommunicationParameters();
    EXPECT_EQ(stored.Port, QByteArray("/dev/ttyUSB0"));
    EXPECT_EQ(stored.BaudRateIndex, 7);
    // Data bits are not compared with the item's index: the untouched first item is stored as the
    // value this constant names.
    EXPECT_EQ(stored.DataBits, PS::kStoredDataBitsOfFirstItem);
    EXPECT_EQ(stored.Parity, 2);
    EXPECT_EQ(stored.StopBits, 0);
    EXPECT_EQ(stored.Address, 7);
    EXPECT_EQ(stored.Timeout, 800);
    EXPECT_EQ(stored.IpUrl, QStringLiteral("10.0.0.9"));
    // The byte form has to follow the text form, or the two would name different hosts.
    EXPECT_EQ(stored.IpUrlAnsi, QByteArray("10.0.0.9"));
    // Both protocol fields were 1 before and are expected to be 0 once the TCP protocol combo
    // stands on item 0.
    EXPECT_EQ(stored.ProtocolType, 0);
    EXPECT_EQ(stored.TcpProtocolType, 0);
    EXPECT_EQ(stored.TcpPort, 1502);
}

TEST_F(TFrameCommunicationTest, ThePortShownByItsByIdNameIsStoredByIt)
{
    TFrameCommunication frame(nullptr, m_ports);
    // Nothing was changed in the frame, yet the stored port goes from /dev/ttyUSB1 to its by-id
    // name, because the name shown is the one stored.
    EXPECT_TRUE(frame.ApplySettings());
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().Port,
              QByteArray("/dev/serial/by-id/usb-Orvalis_X1-if00"));
}

// One way to make Apply refuse. The spoil function changes the frame's widgets, and text is the
// number of the message expected for it.
struct TRefusalCase
{
    const char* name;
    // A const frame is enough, since findChild returns pointers through which the child widgets
    // can still be changed.
    std::function<void(const TFrameCommunication&)> spoil;
    int text;
};

// Has to stand in the same namespace as the struct for googletest to find it.
void PrintTo(const TRefusalCase& row, std::ostream* out) { *out << row.name; }

// A free function, because the lambdas in the table below are outside the fixture and cannot call
// its Child.
template <class T> T* Find(const TFrameCommunication& frame, const char* name)
{
    return frame.findChild<T*>(QLatin1String(name));
}

void Unselect(const TFrameCommunication& frame, const char* combo)
{
    // Index -1 clears the selection of a combo box.
    Find<QComboBox>(frame, combo)->setCurrentIndex(-1);
}

void SetText(const TFrameCommunication& frame, const char* edit, const char* text)
{
    Find<QLineEdit>(frame, edit)->setText(QLatin1String(text));
}

// The list has no blank entry, so one is added and selected: with three ports it gets index 3.
// This differs from clearing the selection, where no item is current.
void SelectEmptyPort(const TFrameCommunication& frame)
{
    auto* combo = Find<QComboBox>(frame, "ComboPort");
    combo->addItem(QString());
    combo->setCurrentIndex(combo->count() - 1);
}

// Covers each check of Apply and, where two inputs are spoiled, which message wins. Addresses 0
// and 256 are both refused, while the good apply stores 7.
const TRefusalCase kRefusals[] = {
    {"EmptyPort", [](const auto& f) { SelectEmptyPort(f); }, PS::kTextNoPort},
    {"NoBaudRate", [](const auto& f) { Unselect(f, "ComboSecondBits"); }, PS::kTextNoBaudRate},
    {"NoDataBits", [](const auto& f) { Unselect(f, "ComboDataBits"); }, PS::kTextNoDataBits},
    {"NoParity", [](const auto& f) { Unselect(f, "ComboParity"); }, PS::kTextNoParity},
    {"NoStopBits", [](const auto& f) { Unselect(f, "ComboStopBits"); }, PS::kTextNoStopBits},
    {"BaudRateBeforeParity",
     [](const auto& f) {
         // Both selections are cleared, but one message is expected: the baud rate is checked
         // before the parity.
         Unselect(f, "ComboParity");
         Unselect(f, "ComboSecondBits");
     },
     PS::kTextNoBaudRate},
    {"AddressZero", [](const auto& f) { SetText(f, "EditAddress", "0"); }, PS::kTextBadAddress},
    {"Address256", [](const auto& f) { SetText(f, "EditAddress", "256"); }, PS::kTextBadAddress},
    {"EmptyAddressSkipsThePortChecks",
     [](const auto& f) {
         // The missing baud rate alone would give its own message, so getting the address message
         // shows that the empty address decides first.
         SetText(f, "EditAddress", "");
         Unselect(f, "ComboSecondBits");
     },
     PS::kTextBadAddress},
    {"EmptyTimeout", [](const auto& f) { SetText(f, "EditTimeout", ""); }, PS::kTextBadTimeout},
    {"NoPortSelected", [](const auto& f) { Unselect(f, "ComboPort"); }, PS::kTextBadAddress},
};

class TFrameCommunicationRefusalTest : public TFrameCommunicationTest,
                                       public ::testing::WithParamInterface<TRefusalCase>
{
};

// Apply blocks while its message is open, so the answer is queued first: it copies the text, then
// presses the button that closes the message.
TEST_P(TFrameCommunicationRefusalTest, TellsWhyAndStoresNothing)
{
    TFrameCommunication frame(nullptr, m_ports);
    GetParam().spoil(frame);
    QString shown;
    const auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&shown](QWidget* dialog) {
             // If the text widget is not found, shown stays empty and the check for an empty text
             // below fails.
             if (auto* message = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
                 shown = message->toPlainText();
             }
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    EXPECT_FALSE(frame.ApplySettings());
    EXPECT_TRUE(answer->Finished());
    // The expected text is looked up by number, so the test holds whatever the wording is.
    EXPECT_EQ(shown, CTranslationController::GetText(GetParam().text));
    // Without this, a text missing from the table would equal a message that was never read.
    EXPECT_FALSE(shown.isEmpty());
    // Compares the whole connection, so a field stored before the refusal would be noticed.
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters(), Current());
}

// The case name ends the test name, as in
// Apply/TFrameCommunicationRefusalTest.TellsWhyAndStoresNothing/EmptyPort.
INSTANTIATE_TEST_SUITE_P(Apply, TFrameCommunicationRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
