// The password change asked when a device is opened, through the main window against the simulated
// device: a device whose password breaks the rules takes the new one, on a description written register
// by register and on one written in blocks, and afterwards opens a session with the new password only.

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include "MainWindowFixture.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CCommandSelection.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "session/CDevicePassword.h"
#include "session/ServedDevice.h"

using namespace ServedDescription;

namespace {
constexpr uint16_t kBrokenPassword = 1234; // three ascending digits
constexpr int kNewPassword = 2580;

struct TChangeCase
{
    const char* name;
    bool multipleWrite; // the description rewritten to allow multiple-register writes
    SimLink::Medium medium;
};

void PrintTo(const TChangeCase& row, std::ostream* os) { *os << row.name; }

const TChangeCase kChangeCases[] = {
    {"SingleWriteSerial", false, SimLink::Medium::Pty},
    {"SingleWriteTcp", false, SimLink::Medium::ModbusTcp},
    {"MultipleWriteSerial", true, SimLink::Medium::Pty},
    {"MultipleWriteRtuOverTcp", true, SimLink::Medium::RtuOverTcp},
};

class TFormMainPasswordChangeTest : public MainWindowFixture,
                                    public ::testing::WithParamInterface<TChangeCase>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        DescriptionDevice::InstallProgramReaders();
        CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        TScreenFrames::SetConfigurationFactory([](TFormMain&, const QStringList&, bool) -> TScreenFrame* {
            return new TRecordingFrame(TScreenFrames::FrameName(4));
        });
        // A country where the rules apply; the locale's own territory is not asked.
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("GB"); });
    }

    void TearDown() override
    {
        TScreenFrames::SetConfigurationFactory({});
        CDevicePassword::SetCountryProvider({});
        MainWindowFixture::TearDown();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
    }

    /// The KC480 description as shipped, or rewritten to allow multiple-register writes.
    QString Description(bool multipleWrite)
    {
        if (!multipleWrite) {
            return Shipped(QStringLiteral("KC480.kdd"));
        }
        QFile shipped(Shipped(QStringLiteral("KC480.kdd")));
        EXPECT_TRUE(shipped.open(QIODevice::ReadOnly));
        QByteArray text = shipped.readAll();
        const QByteArray single("<AllowsMultipleWrite>false</AllowsMultipleWrite>");
        EXPECT_TRUE(text.contains(single));
        text.replace(single, "<AllowsMultipleWrite>true</AllowsMultipleWrite>");
        const QString path = m_descriptions.filePath(QStringLiteral("KC480.kdd"));
        QFile rewritten(path);
        EXPECT_TRUE(rewritten.open(QIODevice::WriteOnly));
        rewritten.write(text);
        return path;
    }

    /// Writes the session register as a send opens its session; whether the device opened it.
    static bool OpensSessionWith(ServedDevice& served, int64_t password)
    {
        TRegisterList list = MakeSharedList<RegisterIdentification>();
        list->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_OPEN_SESSION")));
        EXPECT_EQ(CCommunicationController::WriteRegistersWithSession(list, {password}, false),
                  CCommunicationController::kResultOk);
        return served.simulator.IsSessionOpen();
    }

    QTemporaryDir m_descriptions;
};
} // namespace

TEST_P(TFormMainPasswordChangeTest, ABrokenPasswordIsReplacedAtOpeningAndTheDeviceTakesTheNewOne)
{
    const TChangeCase& row = GetParam();
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    ASSERT_EQ(form.ScreenState(), 1);
    ServedDevice served;
    ASSERT_TRUE(served.Start(Description(row.multipleWrite), row.medium, {}, kBrokenPassword, false));
    ASSERT_EQ(CCommunicationController::AllowsMultipleWrite(served.description), row.multipleWrite);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(served.description),
              CConfigurationController::kConfigOk);
    form.SetCurrentDeviceCopy(served.description);
    CRegistersLogicController::ClearValues();
    // The stored password is another device's: the user types this device's own.
    CConfigurationController::SetPassword(QStringLiteral("5820"));

    QString error;
    const auto change = TestSupport::AnswerNextDialog(
        {TestSupport::Type(QString::number(kBrokenPassword), QStringLiteral("edtDevicePassword")),
         TestSupport::Type(QString::number(kNewPassword), QStringLiteral("edtPassword1")),
         TestSupport::Type(QString::number(kNewPassword), QStringLiteral("edtPassword2")),
         TestSupport::Press(QStringLiteral("btnApply")),
         // Reached only when the frame stayed open after Apply.
         TestSupport::Inspect([&error](QWidget* host) {
             if (const auto* memo = host->findChild<QLabel*>(QStringLiteral("memoError"))) {
                 error = memo->text();
             }
         }),
         TestSupport::Reject()});
    form.ShowConfigurationScreen(true, false, row.medium == SimLink::Medium::Pty ? 0 : 1, QString());

    EXPECT_TRUE(change->Found());
    EXPECT_FALSE(change->Finished()) << error.toStdString();
    EXPECT_TRUE(form.IsPasswordAccepted());
    EXPECT_EQ(form.ScreenState(), 4);
    EXPECT_EQ(served.simulator.Password(), kNewPassword);
    // The register the description names as holding the password shows the new one as well.
    EXPECT_EQ(served.simulator.Registers().Holding(9), kNewPassword);
    EXPECT_EQ(CConfigurationController::GetPassword(), QString::number(kNewPassword));
    EXPECT_FALSE(OpensSessionWith(served, kBrokenPassword));
    EXPECT_TRUE(OpensSessionWith(served, kNewPassword));
}

INSTANTIATE_TEST_SUITE_P(Descriptions, TFormMainPasswordChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& row) { return std::string(row.param.name); });
