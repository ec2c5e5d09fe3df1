// The firmware-update screen against the fake library: binding, listing, each way a run can end, the
// controls during a run, and the port taken from the library's registry.

#include "ui/tools/TFrameFirmwareUpdate.h"

#include <algorithm>

#include <QtCore/QLibrary>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "FakeBremitControl.h"
#include "FirmwareScreenFixture.h"
#include "services/CLogController.h"
#include "support/DialogAnswer.h"

namespace {
using namespace FirmwareScreenTest;
namespace TS = TestSupport;

constexpr char kPort[] = "/dev/ttyFAKE7";
constexpr int kPortNumber = 9;
constexpr int kTextDeviceSilent = 3844; // the device did not answer

class TFrameFirmwareUpdateTest : public FirmwareScreenFixture
{
protected:
    void SetUp() override
    {
        FirmwareScreenFixture::SetUp();
        ASSERT_TRUE(fake.Usable());
        fake.reset();
        // The open device answers on its line: the screen identifies it before it offers its files.
        Serve(QStringLiteral("KC480"));
        ASSERT_TRUE(m_link);
        const QByteArray line = m_link->PtyPath().toUtf8();
        fake.addPort(kPortNumber, line.constData(), "Fake adapter (pts)");
        TFrameFirmwareUpdate::SetLibraryFolder(FakeFolder("good"));
        ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
        UseServedLine();
        WriteFirmwareFile(QStringLiteral("KC480_v113.hex"));
    }

    /// The screen for the open device, its folder listed and the file picked.
    TFrameFirmwareUpdate* ReadyScreen()
    {
        TFrameFirmwareUpdate* frame = OpenScreen(1);
        frame->ChooseFolder(FirmwareFolder());
        EXPECT_TRUE(Pick(frame, QStringLiteral("KC480_v113.hex")));
        return frame;
    }

    /// Clicks Apply, answers the confirmation and waits for the run's end; whether the confirmation was
    /// asked. A run that ends before it leaves no answer behind for the dialogs of a later test.
    bool RunToEnd(TFrameFirmwareUpdate* frame, bool confirm = true)
    {
        auto answer = TS::AnswerNextDialog(
            {TS::Press(confirm ? QStringLiteral("ButtonPositive") : QStringLiteral("ButtonNegative"))});
        frame->ButtonAplicarFirmware->click();
        const bool ended = WaitFor([&] { return !frame->IsRunning(); });
        TS::CancelDialogAnswers();
        EXPECT_TRUE(ended);
        return answer->Found();
    }

    Fake fake{FakeFolder("good")};
};

TEST_F(TFrameFirmwareUpdateTest, LibraryLackingOneExportLeavesTheScreenUnboundAndARunCallsNothing)
{
    Fake missing(FakeFolder("missing"));
    ASSERT_TRUE(missing.Usable());
    missing.reset();
    missing.addPort(kPortNumber, kPort, "Fake adapter (ttyFAKE7)");
    TFrameFirmwareUpdate::SetLibraryFolder(FakeFolder("missing"));
    CConfigurationController::SetFirmwareUpdateFastMode(1);
    CConfigurationController::SetFirmwareFileName(
        QDir(FirmwareFolder()).filePath(QStringLiteral("KC480_v113.hex")));
    TFrameFirmwareUpdate* frame = OpenScreen(1);
    EXPECT_FALSE(frame->IsBound());
    frame->ChooseFolder(FirmwareFolder());
    EXPECT_TRUE(Offered(frame).isEmpty());
    frame->ButtonAplicarFirmwareClick();
    ASSERT_TRUE(WaitFor([&] { return !frame->IsRunning(); }));
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(1405));
    EXPECT_TRUE(missing.Calls().isEmpty()) << missing.calls();
}

TEST_F(TFrameFirmwareUpdateTest, OffersOnlyFilesOfTheDeviceThatTheLibraryAccepts)
{
    WriteFirmwareFile(QStringLiteral("KC480_v113.HEX"));
    WriteFirmwareFile(QStringLiteral("KC480_v113.cbin"));
    WriteFirmwareFile(QStringLiteral("KG100_v100.hex"));
    TFrameFirmwareUpdate* frame = OpenScreen(1);
    EXPECT_TRUE(frame->IsBound());
    frame->ChooseFolder(FirmwareFolder());
    // A device without a rack is offered both kinds of image: the library opens each and keeps its own.
    EXPECT_EQ(Offered(frame),
              (QStringList{QStringLiteral("KC480_v113.cbin"), QStringLiteral("KC480_v113.hex")}));
    EXPECT_FALSE(frame->ButtonAplicarFirmware->isEnabled());
    EXPECT_TRUE(Pick(frame, QStringLiteral("KC480_v113.hex")));
    EXPECT_TRUE(frame->ButtonAplicarFirmware->isEnabled());

    fake.setResult("BremitOpen", 0); // the library refuses the file for this device
    frame->ChooseFolder(FirmwareFolder());
    EXPECT_TRUE(Offered(frame).isEmpty());
}

TEST_F(TFrameFirmwareUpdateTest, ADeviceGoneSinceItWasReadIsOfferedNothing)
{
    // Unplugged after its configuration was read. The line stays open with nothing behind it: a closed
    // pseudo-terminal's number can be taken at once by another program serving a device.
    m_link->SwapDevices({});
    TFrameFirmwareUpdate* frame = OpenScreen(1);
    frame->ChooseFolder(FirmwareFolder());
    EXPECT_TRUE(Offered(frame).isEmpty());
    EXPECT_EQ(fake.count("BremitOpen"), 0) << "files were checked for a device that is not there";
    // The screen says why, and shows no version of a device it could not read.
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(kTextDeviceSilent));
    EXPECT_TRUE(frame->LabelFirmwareUpdateResult->styleSheet().contains(QStringLiteral("#d00000")));
    EXPECT_TRUE(frame->LabelFirmware->text().isEmpty()) << frame->LabelFirmware->text().toStdString();
}

TEST_F(TFrameFirmwareUpdateTest, AStandAloneDeviceOfProductCode1200IsLookedUpByItsHardwareType)
{
    // Its type code names no model; its hardware type register names the KC480.
    Serve(QStringLiteral("KC480"), {{QStringLiteral("HR_HTYP"), QStringLiteral("480")}},
          [](DescriptionDevice::TServedDevice& served) {
              served.registers.SetIdentification(1, "1200");
              served.registers.SetIdentification(3, "999");
          });
    ASSERT_TRUE(m_link);
    const QByteArray line = m_link->PtyPath().toUtf8();
    fake.reset();
    fake.addPort(kPortNumber, line.constData(), "Fake adapter (pts)");
    // A loaded machine may answer late: give the identification room, and should it still fail, close
    // its message so the case fails instead of waiting on it.
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Timeout = 3000;
    CConfigurationController::SetCommunicationParameters(parameters);
    auto unexpected = TS::AnswerNextDialog({TS::Accept()});
    TFrameFirmwareUpdate* frame = OpenScreen(0);
    EXPECT_FALSE(unexpected->Found()) << "the port change showed a message";
    TS::CancelDialogAnswers();
    ASSERT_EQ(frame->cbPorta->count(), 1);
    EXPECT_EQ(frame->LabelModelo->text(), QStringLiteral("KC480"));
    EXPECT_NE(frame->LabelFirmwareUpdateResult->text(), Text(TFrameFirmwareUpdate::kTextNoDescription));
}

TEST_F(TFrameFirmwareUpdateTest, ARunLogsEachStepOnce)
{
    QStringList lines;
    CLogController::SetLogSink([&lines](const QString& line) { lines.append(line); });
    const auto unhook = qScopeGuard([] { CLogController::SetLogSink({}); });
    TFrameFirmwareUpdate* frame = ReadyScreen();
    lines.clear();
    auto confirm = TS::AnswerNextDialog({TS::Press(QStringLiteral("ButtonPositive"))});
    auto success = TS::AnswerNextDialog({TS::Accept()});
    frame->ButtonAplicarFirmware->click();
    ASSERT_TRUE(WaitFor([&] { return success->Finished(); }));
    const auto count = [&lines](int text) {
        return std::count_if(lines.begin(), lines.end(), [text](const QString& line) {
            return line.endsWith(Text(text) + QLatin1Char('\n'));
        });
    };
    for (const int text : {1390, 1391, 1392, 1393, 1394, 1395, 1396}) {
        EXPECT_EQ(count(text), 1) << "text " << text << " in:\n" << lines.join(QString()).toStdString();
    }
    // Nothing but the separator and the steps: no line without its text.
    for (const QString& line : std::as_const(lines)) {
        EXPECT_TRUE(line.contains(QStringLiteral("-----")) || line.contains(QStringLiteral(" - ")))
            << line.toStdString();
    }
}

TEST_F(TFrameFirmwareUpdateTest, SuccessfulRunWritesThroughThePortOfTheRegistryAndClosesTheHost)
{
    TFrameFirmwareUpdate* frame = ReadyScreen();
    QPointer<TFrameFirmwareUpdate> guard(frame);
    auto confirm = TS::AnswerNextDialog({TS::Press(QStringLiteral("ButtonPositive"))});
    auto success = TS::AnswerNextDialog({TS::Accept()});
    frame->ButtonAplicarFirmware->click();
    ASSERT_TRUE(WaitFor([&] { return success->Found(); }));
    EXPECT_EQ(FormAux, nullptr);
    EXPECT_EQ(fake.lastPort(), kPortNumber);
    EXPECT_EQ(QString::fromUtf8(fake.lastOpenPath()),
              QDir(FirmwareFolder()).filePath(QStringLiteral("KC480_v113.hex")));
    const QStringList steps{
        QStringLiteral("BremitEnterBootloaderMode"), QStringLiteral("BremitSelectDevice"),
        QStringLiteral("BremitInitBootloaderMode"),  QStringLiteral("BremitEraseMemory"),
        QStringLiteral("BremitWriteMemory"),         QStringLiteral("BremitWriteProgramSize"),
        QStringLiteral("BremitEnterAppMode"),        QStringLiteral("BremitVerifyFirmwareUpdate")};
    QStringList made = fake.Calls();
    made.erase(
        std::remove_if(made.begin(), made.end(), [&](const QString& call) { return !steps.contains(call); }),
        made.end());
    EXPECT_EQ(made, steps);
    EXPECT_EQ(fake.count("BremitTerminate"), 0);
}

struct StepFailureCase
{
    const char* name;
    const char* failingExport;
    int text;
    bool stepFailure; // a step failure drops the bar to its minimum; a file failure leaves it
    // What the user is told of the device beside the failure: 3654 when its memory was being erased or
    // written, 3684 when it is in its bootloader otherwise, 0 when it was not left there.
    int stateText;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const StepFailureCase& row, std::ostream* os) { *os << row.name; }

class StepFailureTest : public TFrameFirmwareUpdateTest, public ::testing::WithParamInterface<StepFailureCase>
{
};

TEST_P(StepFailureTest, ShowsTheFailureInRedAndGivesTheControlsBack)
{
    const StepFailureCase& row = GetParam();
    TFrameFirmwareUpdate* frame = ReadyScreen();
    fake.setResult(row.failingExport, row.failingExport == QLatin1String("BremitGetError") ? 1 : 0);
    // A file the library refuses ends the run before the confirmation; a step failure comes after it.
    EXPECT_EQ(RunToEnd(frame), row.stepFailure);
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(),
              row.stateText != 0 ? Text(row.text) + QLatin1Char(' ') + Text(row.stateText) : Text(row.text));
    EXPECT_TRUE(frame->LabelFirmwareUpdateResult->styleSheet().contains(QStringLiteral("#d00000")));
    if (row.stepFailure) {
        EXPECT_EQ(frame->prbProgresso->value(), 0);
    } else {
        EXPECT_EQ(fake.count("BremitEnterBootloaderMode"), 0) << "the device was touched";
    }
    for (QWidget* control :
         {static_cast<QWidget*>(frame->ButtonAplicarFirmware),
          static_cast<QWidget*>(frame->ButtonBrowseFirmwares),
          static_cast<QWidget*>(frame->ButtonOnlineFirmwares), static_cast<QWidget*>(frame->LbFirmwares),
          static_cast<QWidget*>(frame->btnCancel)}) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_NE(FormAux, nullptr) << "a failed run keeps the screen open";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepFailureTest,
    ::testing::Values(StepFailureCase{"Init", "BremitInit", 1405, false, 0},
                      StepFailureCase{"Open", "BremitOpen", 1404, false, 0},
                      StepFailureCase{"FileError", "BremitGetError", 1404, false, 0},
                      StepFailureCase{"NotValid", "BremitIsValidFirmwareFile", 1404, false, 0},
                      StepFailureCase{"EnterBootloader", "BremitEnterBootloaderMode", 1402, true, 0},
                      StepFailureCase{"SelectDevice", "BremitSelectDevice", 1401, true, 3684},
                      StepFailureCase{"InitBootloader", "BremitInitBootloaderMode", 1401, true, 3684},
                      StepFailureCase{"Erase", "BremitEraseMemory", 1400, true, 3654},
                      StepFailureCase{"Write", "BremitWriteMemory", 1399, true, 3654},
                      StepFailureCase{"ProgramSize", "BremitWriteProgramSize", 1398, true, 3684},
                      StepFailureCase{"EnterApplication", "BremitEnterAppMode", 1398, true, 3684},
                      StepFailureCase{"Verify", "BremitVerifyFirmwareUpdate", 1398, true, 0}),
    [](const ::testing::TestParamInfo<StepFailureCase>& info) { return std::string(info.param.name); });

TEST_F(TFrameFirmwareUpdateTest, DecliningTheConfirmationTouchesNoBootloaderFunction)
{
    TFrameFirmwareUpdate* frame = ReadyScreen();
    EXPECT_TRUE(RunToEnd(frame, false));
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(1403));
    EXPECT_EQ(fake.count("BremitEnterBootloaderMode"), 0);
    EXPECT_TRUE(frame->ButtonAplicarFirmware->isEnabled());
}

TEST_F(TFrameFirmwareUpdateTest, PortUnknownToTheLibraryEndsTheRunBeforeAnyDeviceCall)
{
    fake.reset();
    fake.addPort(kPortNumber, kPort, "Fake adapter (ttyFAKE7)"); // the device's line is not among these
    TFrameFirmwareUpdate* frame = ReadyScreen();
    frame->ButtonAplicarFirmware->click();
    ASSERT_TRUE(WaitFor([&] { return !frame->IsRunning(); }));
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(TFrameFirmwareUpdate::kTextUnknownPort));
    EXPECT_EQ(fake.count("BremitSetCommPort"), 0);
    EXPECT_EQ(fake.count("BremitEnterBootloaderMode"), 0);
}

TEST_F(TFrameFirmwareUpdateTest, DuringARunTheWindowAnswersButNothingCanStartOrCloseIt)
{
    fake.hold("BremitEraseMemory");
    TFrameFirmwareUpdate* frame = ReadyScreen();
    auto confirm = TS::AnswerNextDialog({TS::Press(QStringLiteral("ButtonPositive"))});
    fake.setResult("BremitVerifyFirmwareUpdate", 0); // ends in a failure: the host stays to be looked at
    frame->ButtonAplicarFirmware->click();
    ASSERT_TRUE(WaitFor([&] { return fake.isHeld() != 0; }));

    // The window keeps handling events while the library works.
    bool answered = false;
    QTimer::singleShot(0, frame, [&] { answered = true; });
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    ASSERT_TRUE(WaitFor([&] { return frame->StepCounter() == 2; }));
    frame->TimerProgressoTimer();
    EXPECT_EQ(frame->prbProgresso->value(), 40);
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(1394));

    EXPECT_TRUE(frame->IsRunning());
    for (QWidget* control :
         {static_cast<QWidget*>(frame->ButtonAplicarFirmware),
          static_cast<QWidget*>(frame->ButtonBrowseFirmwares),
          static_cast<QWidget*>(frame->ButtonOnlineFirmwares), static_cast<QWidget*>(frame->LbFirmwares),
          static_cast<QWidget*>(frame->btnCancel), static_cast<QWidget*>(frame->cbPorta),
          static_cast<QWidget*>(frame->btnRefresh)}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    frame->btnCancelClick();
    frame->ButtonAplicarFirmwareClick();
    EXPECT_NE(FormAux, nullptr);
    QCloseEvent close;
    QApplication::sendEvent(m_host.get(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(m_host->isVisible());

    fake.release();
    ASSERT_TRUE(WaitFor([&] { return !frame->IsRunning(); }));
    EXPECT_EQ(fake.count("BremitEnterBootloaderMode"), 1) << "a second run started";
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(1398));
    EXPECT_TRUE(frame->btnCancel->isEnabled());
    frame->btnCancelClick();
    EXPECT_EQ(FormAux, nullptr);
}

} // namespace
