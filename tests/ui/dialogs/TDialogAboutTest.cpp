/*
 * Checks the about dialog: its version text, its list of catalogued devices and its button that
 * starts the updater. Version formatting and updater arguments are static functions, tested from
 * tables without a dialog. The other tests fill the catalogue through Catalogue() before they make
 * the dialog, and replace the updater starter with a lambda so that no process is started.
 * Catalogue and starter are static and are cleared in TearDown.
 */
#include "ui/dialogs/TDialogAbout.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include "DialogsFixture.h"
#include "support/ProgramLook.h"
#include "model/readers/CDescriptionsController.h"

namespace {
// Fills in just what the device list shows and leaves the rest empty. The constructor takes the
// version before the firmware, the reverse of the parameters here: firmware 12 and version 3 are
// listed as f12 - v3.
std::shared_ptr<Device> MakeDevice(uint16_t identifier, const QString& name, uint16_t firmware,
                                   uint16_t version)
{
    return std::make_shared<Device>(
        DeviceIdentification(identifier, version, 20, firmware, 0, QStringLiteral("LiquidCrystalKarvo"), {},
                             {}, {}, {}, {}),
        About(name, name, {}, {}, {}, {}, {}, false, {}), QString(), QString(), DeviceRegisters(),
        Communication(), AfterReadRule(), RackDimensions(), LocalModulesList(), RegisterBlockArrays(),
        CompatibleModules(), ModuleChannels(), RegisterFields(), SharedStringList());
}

// Repeats the identification of the device, so that both describe the same model. The text given
// here must stay equal to the one in MakeDevice().
std::shared_ptr<InterfaceStructure> MakeInterface(const Device& device)
{
    const DeviceIdentification id = device.GetIdentification();
    return std::make_shared<InterfaceStructure>(
        MakeSharedList<Category>(),
        InterfaceIdentification(1, DeviceIdentification(id.GetDeviceIdentifier(), id.GetVersion(),
                                                        id.GetHardwareVersion(), id.GetFirmwareVersion(), 0,
                                                        QStringLiteral("LiquidCrystalKarvo"), {}, {}, {}, {},
                                                        {})),
        MakeSharedList<CategoryOrder>(), MonitoringScreen(), MakeSharedList<PAInformation>(),
        RASInformation(), RTSInformation(), DiagInfo(), ViewModeIdentification(),
        MakeSharedList<PAInformation>());
}

struct TVersionCase
{
    const char* name;
    const char* version;
    const char* text;
};

// GoogleTest finds this function by its name and uses it to print a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const TVersionCase& row, std::ostream* out) { *out << row.name; }

const TVersionCase kVersionCases[] = {
    {"OneDigitBuildIsPadded", "2.1.5.2", "2.1.5.02"},
    {"TwoDigitBuildStays", "2.1.5.12", "2.1.5.12"},
    {"ThreePartsGetBuildZero", "0.1.0", "0.1.0.00"},
    {"LeadingZeroIsNumber", "2.01.5.02", "2.1.5.02"},
};

struct TArgumentsCase
{
    const char* name;
    const char* program;
    int language;
    const char* code;
};

void PrintTo(const TArgumentsCase& row, std::ostream* out) { *out << row.name; }

// An unknown language, such as 7, gives an empty code but still an argument, so the word force
// stays in third place.
const TArgumentsCase kArgumentsCases[] = {
    {"WindowsNameLosesExtension", "/opt/karvo/Tool.exe", 0, "ptbr"},
    {"English", "/opt/karvo/orvalis", 1, "en"},
    {"Spanish", "orvalis", 2, "es"},
    {"ThirdIsGerman", "orvalis", 3, "ge"},
    {"Polish", "orvalis", 4, "pl"},
    {"UnknownGivesNoCode", "orvalis", 7, ""},
};
} // namespace

class TDialogAboutVersionTest : public ::testing::TestWithParam<TVersionCase>
{
};

TEST_P(TDialogAboutVersionTest, FormatsFourNumbersWithATwoDigitBuild)
{
    EXPECT_EQ(TDialogAbout::FormatVersion(QString::fromLatin1(GetParam().version)),
              QString::fromLatin1(GetParam().text));
}

// The row names become parts of the test names, so they must be unique and contain no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(Versions, TDialogAboutVersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& row) { return std::string(row.param.name); });

class TDialogAboutArgumentsTest : public ::testing::TestWithParam<TArgumentsCase>
{
};

TEST_P(TDialogAboutArgumentsTest, NameLanguageCodeAndForce)
{
    const QString program = QString::fromLatin1(GetParam().program);
    // Works out the expected name from the path: /opt/karvo/Tool.exe gives Tool, and a bare
    // orvalis stays as it is.
    const QString name = QFileInfo(program).fileName().remove(QStringLiteral(".exe"));
    EXPECT_EQ(TDialogAbout::UpdaterArguments(program, GetParam().language),
              (QStringList{name, QString::fromLatin1(GetParam().code), QStringLiteral("force")}));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TDialogAboutArgumentsTest, ::testing::ValuesIn(kArgumentsCases),
                         [](const auto& row) { return std::string(row.param.name); });

class TDialogAboutTest : public DialogsFixture
{
protected:
    // The starter of one test captures that test's locals by reference, so it must not stay
    // installed after the test. The catalogue is built again with the loaders cleared, and the
    // base class comes last.
    void TearDown() override
    {
        TDialogAbout::SetUpdaterStarter({});
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        CDescriptionsController::BuildCatalogue();
        DialogsFixture::TearDown();
    }
    // The loaders capture the list by value because they stay installed after this call. Building
    // at once makes the devices available to a dialog created next.
    void Catalogue(const QList<std::shared_ptr<Device>>& devices)
    {
        CDescriptionsController::SetDeviceLoader([devices] {
            auto list = MakeSharedList<Device>();
            list->append(devices);
            return list;
        });
        CDescriptionsController::SetInterfaceLoader([devices] {
            auto list = MakeSharedList<InterfaceStructure>();
            for (const auto& device : devices) {
                list->append(MakeInterface(*device));
            }
            return list;
        });
        CDescriptionsController::BuildCatalogue();
    }
};

TEST_F(TDialogAboutTest, ShowsTheVersionAndEveryCataloguedDeviceOnce)
{
    // KR800 is handed over first but expected second, so the dialog cannot simply be showing the
    // loader's order.
    Catalogue(
        {MakeDevice(20, QStringLiteral("KR800"), 12, 3), MakeDevice(10, QStringLiteral("KC480"), 40, 1)});
    TDialogAbout dialog(nullptr);
    EXPECT_EQ(dialog.pnlTitle->text(), QStringLiteral("Orvalis ") + TDialogAbout::GetVersionText());
    dialog.show();
    dialog.hide();
    dialog.show(); // a second showing lists the devices anew, not twice
    EXPECT_EQ(dialog.MemoDevices->toPlainText(), QStringLiteral("KC480 - f40 - v1\nKR800 - f12 - v3"));
    EXPECT_EQ(dialog.GroupDevices->title(), CTranslationController::GetText(36));
    EXPECT_TRUE(QFileInfo(CConfigurationController::GetUserDataFolder()).isDir());
}

TEST_F(TDialogAboutTest, ShowsEveryDeviceLineWholeWithoutScrolling)
{
    // Has to live as long as the dialog is measured, since font and style decide where a line
    // wraps.
    const TestSupport::ProgramLook look;
    ASSERT_TRUE(look.Loaded());
    // Ten models, as shipped, with names as long as the shipped ones.
    QList<std::shared_ptr<Device>> devices;
    // The names end in 0 to 9 and the identifiers run from 10 to 19, so no two devices are alike
    // and ten lines are expected.
    for (uint16_t i = 0; i < 10; ++i) {
        devices << MakeDevice(10 + i, QStringLiteral("Controlador de painel Karvo Q40M1%1").arg(i), 105, 1);
    }
    Catalogue(devices);
    TDialogAbout dialog(nullptr);
    dialog.show();
    // Lets the pending layout and resize events run before sizes are read.
    QCoreApplication::processEvents();
    QPlainTextEdit* memo = dialog.MemoDevices;
    EXPECT_EQ(memo->blockCount(), 10);
    // A block is one device's line of text, and lineCount() tells how many rows it takes on
    // screen: a name too long for the box would give 2.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        (void)memo->document()->documentLayout()->blockBoundingRect(block); // lays the line out
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
    // A maximum of 0 means there is nothing to scroll to, so the whole list fits in the box. The
    // next check makes sure that the box itself lies inside the dialog.
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(dialog.rect().contains(QRect(memo->mapTo(&dialog, QPoint()), memo->size()))) << dialog.width() << "x" << dialog.height() << " memo " << memo->width() << "x" << memo->height() << " at " << memo->mapTo(&dialog, QPoint()).x() << "," << memo->mapTo(&dialog, QPoint()).y() << " min " << memo->minimumHeight();
}

// With an empty catalogue the dialog must still open, with an empty list.
TEST_F(TDialogAboutTest, OpensWithoutDescriptions)
{
    Catalogue({});
    TDialogAbout dialog(nullptr);
    dialog.show();
    EXPECT_TRUE(dialog.MemoDevices->toPlainText().isEmpty());
}

// The starter only records what it is given and reports success, after which the notice is
// expected. The language argument is en because the fixture chose English.
TEST_F(TDialogAboutTest, StartsTheUpdaterBesideTheProgramThenShowsTheNotice)
{
    QString startedProgram;
    QStringList startedArguments;
    QString startedFolder;
    TDialogAbout::SetUpdaterStarter(
        [&](const QString& program, const QStringList& arguments, const QString& folder) {
            startedProgram = program;
            startedArguments = arguments;
            startedFolder = folder;
            return true;
        });
    QString shown;
    const auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* notice) {
             // The text is copied while the notice is open, because the next step closes it.
             shown = notice->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))->toPlainText();
         }),
         TestSupport::CloseWindow()});
    TDialogAbout dialog(nullptr);
    dialog.btnSearchForUpdates->click();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(startedProgram, QCoreApplication::applicationDirPath() + QStringLiteral("/karvo-updater"));
    EXPECT_EQ(startedFolder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(startedArguments, (QStringList{QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                             QStringLiteral("en"), QStringLiteral("force")}));
    EXPECT_EQ(shown, CTranslationController::GetText(1409));
}

// A starter that returns false stands for an updater that cannot be run. The dialog must then show
// the failure and not the notice of the successful case.
TEST_F(TDialogAboutTest, SaysSoWhenTheUpdaterCannotStart)
{
    TDialogAbout::SetUpdaterStarter([](const QString&, const QStringList&, const QString&) { return false; });
    QString shown;
    const auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* message) {
             shown = message->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))->toPlainText();
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    TDialogAbout dialog(nullptr);
    dialog.btnSearchForUpdates->click();
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(shown.contains(QLatin1String("could not be started"))) << shown.toStdString();
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0); // no second dialog (the notice) followed
}
