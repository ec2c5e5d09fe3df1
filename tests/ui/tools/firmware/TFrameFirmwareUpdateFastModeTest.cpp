// The fast production mode against the fake library and a simulated device on a pseudo-terminal: the
// device that appears in the library's port list is identified, updated with the file used last, and
// not again until it was unplugged; a failed run is not repeated on the same device either; a closed
// screen stops asking. The loop runs on its own timers, shortened so that a cycle takes moments.

#include <memory>

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "FakeBremitControl.h"
#include "FirmwareScreenFixture.h"
#include "SimLink.h"
#include "support/DialogAnswer.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
using namespace FirmwareScreenTest;
namespace TS = TestSupport;

constexpr int kPortNumber = 11;
const QString kFileName = QStringLiteral("KC480_v113.hex");

class TFrameFirmwareUpdateFastModeTest : public FirmwareScreenFixture
{
protected:
    void SetUp() override
    {
        FirmwareScreenFixture::SetUp();
        ASSERT_TRUE(fake.Usable());
        fake.reset();
        TFrameFirmwareUpdate::SetLibraryFolder(FakeFolder("good"));
        TFrameFirmwareUpdate::SetFastModeIntervals(20, 10);
        Catalogue(); // the catalogue the port change looks the identified device up in
        WriteFirmwareFile(kFileName);
        CConfigurationController::SetFirmwareUpdateFastMode(1);
        CConfigurationController::SetFirmwareUpdateValidation(1);
        CConfigurationController::SetFirmwareFileName(QDir(FirmwareFolder()).filePath(kFileName));
        ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
        parameters.Address = 1;
        parameters.Timeout = 500;
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    /// The device appears in the library's port list under a name of the model given.
    void Plug(const char* model = "Q540")
    {
        const QByteArray friendly = QByteArray("Karvo ") + model + " (" + m_link->PtyPath().toUtf8() + ")";
        fake.addPort(kPortNumber, m_link->PtyPath().toUtf8().constData(), friendly.constData());
    }

    int Runs() const { return fake.count("BremitEnterBootloaderMode"); }

    /// Lets the loop tick a few more times (each tick asks the library for its lists).
    bool LetTheLoopTick(int ticks = 5)
    {
        const int asked = fake.count("BremitGetSerialPortList");
        return WaitFor([&] { return fake.count("BremitGetSerialPortList") >= asked + ticks; });
    }

    Fake fake{FakeFolder("good")};
};

TEST_F(TFrameFirmwareUpdateFastModeTest, UpdatesEachPluggedDeviceOnceWithTheFileUsedLast)
{
    Serve(QStringLiteral("KC480"));
    Plug();
    TFrameFirmwareUpdate* frame = OpenScreen(0);
    EXPECT_EQ(frame->LabelModelo->text(), QStringLiteral("KC480")) << "the device was identified";
    EXPECT_EQ(frame->DevicePicture(), CatalogueDevice(QStringLiteral("KC480"))->GetAbout().GetImgColor());

    // No confirmation is asked: the run goes from plugging in to the end by itself.
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1 && !frame->IsRunning(); }));
    EXPECT_EQ(fake.count("BremitVerifyFirmwareUpdate"), 1);
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(1389));
    EXPECT_EQ(QString::fromUtf8(fake.lastOpenPath()), QDir(FirmwareFolder()).filePath(kFileName));
    EXPECT_EQ(CConfigurationController::GetFirmwareFileName(), QDir(FirmwareFolder()).filePath(kFileName));
    EXPECT_FALSE(frame->ButtonAplicarFirmware->isEnabled());
    EXPECT_NE(FormAux, nullptr) << "the screen stays for the next device";

    // The updated device is still plugged in: it is not updated again.
    ASSERT_TRUE(WaitFor([&] { return frame->FastModeState() == 0; }));
    ASSERT_TRUE(LetTheLoopTick());
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(frame->FastModeState(), 0);

    fake.clearPorts();
    ASSERT_TRUE(WaitFor([&] { return frame->FastModeState() == 1; }));
    EXPECT_TRUE(frame->LabelFirmwareUpdateResult->text().isEmpty());
    EXPECT_EQ(frame->prbProgresso->value(), 0);

    Plug(); // the next device of the series
    ASSERT_TRUE(WaitFor([&] { return Runs() == 2 && !frame->IsRunning(); }));
    EXPECT_EQ(fake.count("BremitWriteMemory"), 2);
}

TEST_F(TFrameFirmwareUpdateFastModeTest, AFailedRunIsNotRepeatedOnTheSameDevice)
{
    fake.setResult("BremitWriteMemory", 0);
    Serve(QStringLiteral("KC480"));
    Plug();
    TFrameFirmwareUpdate* frame = OpenScreen(0);
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1 && !frame->IsRunning(); }));
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(1385) + QLatin1Char(' ') + Text(3654));
    EXPECT_EQ(frame->prbProgresso->value(), 0);
    EXPECT_EQ(CConfigurationController::GetFirmwareFileName(), QDir(FirmwareFolder()).filePath(kFileName));
    ASSERT_TRUE(WaitFor([&] { return frame->FastModeState() == 0; }));
    ASSERT_TRUE(LetTheLoopTick());
    EXPECT_EQ(Runs(), 1);
}

TEST_F(TFrameFirmwareUpdateFastModeTest, WithoutAFileUsedLastNothingIsUpdated)
{
    CConfigurationController::SetFirmwareFileName(QString());
    Serve(QStringLiteral("KC480"));
    Plug();
    TFrameFirmwareUpdate* frame = OpenScreen(0);
    ASSERT_TRUE(WaitFor([&] { return frame->FastModeState() == 2; }));
    bool waited = false; // some ten ticks of the loop
    QTimer::singleShot(200, frame, [&] { waited = true; });
    ASSERT_TRUE(WaitFor([&] { return waited; }));
    EXPECT_EQ(frame->FastModeState(), 2);
    EXPECT_EQ(Runs(), 0);
}

TEST_F(TFrameFirmwareUpdateFastModeTest, ADeviceOfAnotherModelClosesTheScreenWithANotice)
{
    Serve(QStringLiteral("KC480"));
    Plug("Q610");
    auto notice = TS::AnswerNextDialog({TS::Accept()});
    OpenScreen(0);
    ASSERT_TRUE(WaitFor([&] { return notice->Finished(); }));
    EXPECT_EQ(notice->DialogObjectName(), QStringLiteral("FastModeWrongModel"));
    EXPECT_EQ(notice->DialogTitle(), Text(1384));
    EXPECT_EQ(FormAux, nullptr); // the host closed and frees the screen
    EXPECT_EQ(Runs(), 0);
}

TEST_F(TFrameFirmwareUpdateFastModeTest, WithNothingConnectedTheLoopWaitsWithoutANotice)
{
    TFrameFirmwareUpdate* frame = OpenScreen(0);
    const int asked = fake.count("BremitGetSerialPortList");
    // The check has run and started nothing: the library is not asked again.
    bool waited = false;
    QTimer::singleShot(200, frame, [&] { waited = true; });
    ASSERT_TRUE(WaitFor([&] { return waited; }));
    EXPECT_EQ(fake.count("BremitGetSerialPortList"), asked);
    EXPECT_NE(FormAux, nullptr);
    EXPECT_EQ(frame->FastModeState(), 1);
}

TEST_F(TFrameFirmwareUpdateFastModeTest, ClosingTheScreenStopsTheLoop)
{
    Serve(QStringLiteral("KC480"));
    Plug();
    fake.hold("BremitEraseMemory");
    TFrameFirmwareUpdate* frame = OpenScreen(0);
    ASSERT_TRUE(WaitFor([&] { return fake.isHeld() != 0; }));
    frame->btnCancelClick(); // refused during the run
    EXPECT_NE(FormAux, nullptr);
    fake.release();
    ASSERT_TRUE(WaitFor([&] { return !frame->IsRunning(); }));

    frame->btnCancelClick();
    EXPECT_EQ(FormAux, nullptr); // the host closed; the screen may be freed from here on
    const int asked = fake.count("BremitGetSerialPortList");
    bool waited = false;
    QObject context;
    QTimer::singleShot(200, &context, [&] { waited = true; });
    ASSERT_TRUE(WaitFor([&] { return waited; }));
    EXPECT_EQ(fake.count("BremitGetSerialPortList"), asked);
    EXPECT_EQ(Runs(), 1);
}
} // namespace
