// Files handed to the running main window over the shipped descriptions: a refused file leaves the
// open configuration (its values and what a save writes) as it was, whatever the leave question was
// answered; a rack file cut at a line end is refused; every file opens on an empty rack; a last line
// without its line end is read.
#include <array>
#include <functional>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CTranslationController.h"
#include "session/CSlots.h"
#include "support/TestSupport.h"
#include "ui/editor/CConfigReport.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/tools/TFExternalModules.h"

using namespace ConfigurationTest;
using namespace TestSupport;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
constexpr int kTextNotAConfiguration = 285;
constexpr int kTextFavoriteListFull = 264;
constexpr int kTextCutShort = 2091;
// Identifier and version (firmware / 10) of the shipped four-input module.
constexpr uint32_t kKm4ai = 302;
const QString kModuleRegister = QStringLiteral("HR_AI1_LOW_EXT_MOD_1");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// The text up to and with the line that starts with `line`, its line end included.
QByteArray CutAfterLine(const QByteArray& whole, const QByteArray& line)
{
    const qsizetype at = whole.indexOf(line);
    if (at < 0) {
        return {};
    }
    const qsizetype end = whole.indexOf('\n', at);
    return whole.left(end + 1);
}

class FilesInMainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        UseEnglish();
    }

    QString Path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    bool StartWindow()
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the descriptions were not loaded";
            return false;
        }
        CConfigurationController::SetDirectory(m_folder.path());
        CConfigurationController::SetAutoSave(0);
        return true;
    }

    TFrameConfigurationScreen* BuiltScreen()
    {
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    /// The tool bar's SAVE TO FILE to the path, its confirmation answered.
    void SaveThroughToolBar(const QString& path)
    {
        // Not the file dialog's question whether to replace the file: the save writes it whole.
        QFile::remove(path);
        auto chosen = AnswerNextDialog({Type(path, QStringLiteral("fileNameEdit")), Accept()});
        auto confirmed = AnswerNextDialog({Press(QStringLiteral("ButtonPositive"))});
        m_form->btnSaveFileClick();
        EXPECT_TRUE(chosen->Finished());
        EXPECT_TRUE(confirmed->Finished());
    }

    /// The file handed over by a later start of the program, the dialogs it brings answered as a user
    /// who leaves without saving and acknowledges a message. What they were is kept.
    void HandOver(const QString& path)
    {
        const auto answer = [this](QWidget* dialog) {
            m_dialogs << dialog->objectName();
            m_messages << MessageOf(dialog);
            const QString button = dialog->objectName() == QLatin1String("TFSaveOrSend")
                                       ? QStringLiteral("btnExit")
                                       : QStringLiteral("ButtonPositive");
            if (auto* pressed = dialog->findChild<QAbstractButton*>(button)) {
                pressed->click();
            }
        };
        // Today's file needs one dialog at most; two more are ready for a window that asks more.
        for (int i = 0; i < 3; ++i) {
            (void)AnswerNextDialog({Inspect(answer)}, 5000);
        }
        m_form->HandOverReceived(QFile::encodeName(path));
        CancelDialogAnswers();
    }

    /// An offline KC480 opened from a file the program saved, as a user has it open: its path.
    QString OpenSavedKc480()
    {
        if (!StartWindow() || !UseDevice(QStringLiteral("KC480"))) {
            return {};
        }
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        if (BuiltScreen() == nullptr) {
            return {};
        }
        const QString path = Path("plant.orvc");
        SaveThroughToolBar(path);
        HandOver(path);
        m_dialogs.clear();
        m_messages.clear();
        return BuiltScreen() != nullptr ? path : QString();
    }

    /// Types a number into the list row of the register and presses Enter, as a user changes it.
    static bool EditListRow(TFrameConfigurationScreen& screen, const QString& id, const QString& text)
    {
        for (const int configPage :
             {TFrameConfigurationScreen::kResourcesPage, TFrameConfigurationScreen::kCyclesPage}) {
            screen.SelectConfigPage(configPage);
            for (int k = 0; k < screen.tabPagerButtons->count(); ++k) {
                if (!screen.tabPagerButtons->isTabVisible(k)) {
                    continue;
                }
                screen.tabPagerButtons->setCurrentIndex(k);
                TFrameListConfiguration* page = screen.CurrentListPage();
                for (int i = 0; page != nullptr && i < page->RowCount(); ++i) {
                    if (page->RowRegisterId(i) == id && !page->Row(i)->hasOptions) {
                        QLineEdit* edit = page->Row(i)->edtValue;
                        edit->setFocus();
                        edit->selectAll();
                        QTest::keyClicks(edit, text);
                        QTest::keyClick(edit, Qt::Key_Return);
                        return true;
                    }
                }
            }
        }
        return false;
    }

    /// A KR800 offline with the four-input module in slot 1, its input 1 low at the raw value.
    TFrameConfigurationScreen* OpenRackWithModule(int64_t inputLow)
    {
        if (!StartWindow() || !UseDevice(QStringLiteral("KR800"))) {
            return nullptr;
        }
        const Device device = CConfigurationController::GetCurrentDevice();
        (void)m_form->LoadCompatibleModules(device);
        EXPECT_EQ(m_form->InsertModule(kKm4ai, 11, 1), CSlots::kModuleInserted);
        (void)m_form->CreateModuleRegisters(device);
        // As a device with the module in slot 1 reports it.
        RL::SetValue(QStringLiteral("HR_ID_EXT_MOD_1"), kKm4ai);
        RL::SetValue(QStringLiteral("HR_FW_VERSION_EXT_MOD_1"), 110);
        RL::SetValue(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1"), 1);
        RL::SetValue(kModuleRegister, inputLow);
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        return BuiltScreen();
    }

    /// What the list pages show for the registers of slot 1 (the rack's own and its module's), by
    /// mnemonic.
    static QMap<QString, QString> ShownModuleValues(TFrameConfigurationScreen& screen)
    {
        QMap<QString, QString> shown;
        ShowEveryListPage(screen, [&shown](const TFrameListConfiguration& page) {
            for (int i = 0; i < page.RowCount(); ++i) {
                const TFrameRegisterList* row = page.Row(i);
                if (page.RowRegisterId(i).endsWith(QStringLiteral("_EXT_MOD_1")) && !row->hasOptions) {
                    shown.insert(row->lblMnemonic->text(), row->edtValue->text());
                }
            }
        });
        return shown;
    }

    /// Shows every tab of the Resources and Cycles pages in turn, as a user looks through them.
    static void ShowEveryListPage(TFrameConfigurationScreen& screen,
                                  const std::function<void(const TFrameListConfiguration&)>& look)
    {
        for (const int configPage :
             {TFrameConfigurationScreen::kResourcesPage, TFrameConfigurationScreen::kCyclesPage}) {
            screen.SelectConfigPage(configPage);
            for (int k = 0; k < screen.tabPagerButtons->count(); ++k) {
                screen.tabPagerButtons->setCurrentIndex(k);
                if (const TFrameListConfiguration* page = screen.CurrentListPage()) {
                    look(*page);
                }
            }
        }
    }

    bool SlotOneHoldsAModule() const
    {
        const CSlots& rack = m_form->FormExternalModules()->Rack();
        return rack.GetSlotCount() > 0 && !rack.GetSlot(0).IsEmpty();
    }

    QStringList m_dialogs;
    QStringList m_messages;
};

struct TRefusedCase
{
    const char* name;
    bool favourite; ///< an exported favourite, else a configuration file
    int message;    ///< the refusal's text
    bool editFirst; ///< a value changed on a list page first: the leave question has something to ask
    /// A configuration of no known model: its DEVICE line changed so; the message then says what the
    /// file is for (identifier, firmware, hardware) and, for a model the program has, which versions
    /// of it the program has (KC480 firmware 112, hardware 3).
    const char* identityFrom = "\nID=480\n";
    const char* identityTo = "\nID=999\n";
    std::array<int, 3> fileFor = {0, 0, 0};
    bool knownModel = false;
};

void PrintTo(const TRefusedCase& row, std::ostream* out) { *out << row.name; }

const TRefusedCase kRefusedCases[] = {
    {"CutConfiguration", false, kTextCutShort, false},
    {"ConfigurationOfNoKnownModel",
     false,
     kTextNotAConfiguration,
     false,
     "\nID=480\n",
     "\nID=999\n",
     {999, 112, 3},
     false},
    // A file kept from before a firmware update, or made for another hardware.
    {"ConfigurationOfAnotherFirmware",
     false,
     kTextNotAConfiguration,
     false,
     "\nFIRMWARE=112\n",
     "\nFIRMWARE=200\n",
     {480, 200, 3},
     true},
    {"ConfigurationOfAnotherHardware",
     false,
     kTextNotAConfiguration,
     false,
     "\nHARDWARE=3\n",
     "\nHARDWARE=5\n",
     {480, 112, 5},
     true},
    {"FavouriteOfNoKnownModel", true, kTextNotAConfiguration, false},
    {"FavouriteOfAFullList", true, kTextFavoriteListFull, false},
    {"CutConfigurationAfterAnEdit", false, kTextCutShort, true},
    {"FavouriteOfNoKnownModelAfterAnEdit", true, kTextNotAConfiguration, true},
};

class RefusedFileInMainWindowTest : public FilesInMainWindowTest,
                                    public ::testing::WithParamInterface<TRefusedCase>
{
};
} // namespace

TEST_P(RefusedFileInMainWindowTest, LeavesTheOpenConfigurationAndItsFileWhole)
{
    const TRefusedCase& row = GetParam();
    const QString opened = OpenSavedKc480();
    ASSERT_FALSE(opened.isEmpty());
    TFrameConfigurationScreen* screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);
    // What a save of the opened file writes (the device password now among its values).
    SaveThroughToolBar(opened);
    if (row.editFirst) {
        ASSERT_TRUE(EditListRow(*screen, QStringLiteral("HR_FILTER"), QStringLiteral("7")));
        ASSERT_EQ(RL::GetValue(QStringLiteral("HR_FILTER")), 7);
        ASSERT_TRUE(screen->GetValuesChanged());
    }
    const RL::CacheSnapshot before = RL::TakeSnapshot();
    ASSERT_GT(before.currentValues.size(), 100U);
    const QByteArray savedBefore = ReadAll(opened);

    QString refused;
    const Device kc480 = CConfigurationController::GetCurrentDevice();
    if (row.favourite) {
        refused = Path("other.orvf");
        IniFile file(refused);
        file.WriteString("FAVORITE IDENTIFICATION", "NAME", "Other");
        const bool knownModel = row.message == kTextFavoriteListFull;
        file.WriteInteger("DEVICE", "ID", knownModel ? kc480.GetIdentification().GetDeviceIdentifier() : 999);
        file.WriteInteger("DEVICE", "FIRMWARE", kc480.GetIdentification().GetFirmwareVersion());
        file.WriteInteger("DEVICE", "HARDWARE", kc480.GetIdentification().GetHardwareVersion());
        file.WriteInteger("DEVICE", "VERSION", kc480.GetIdentification().GetVersion());
        file.WriteInteger("REGISTERS", "HR_SP", 100);
        ASSERT_TRUE(file.UpdateFile());
        if (knownModel) {
            const QString favorites =
                CFilesController::GetFavoritesFolder() + kc480.GetAbout().GetProductName() + ".orvf";
            for (int index = 1; index <= CFilesController::kMaxFavorites; ++index) {
                ASSERT_EQ(CFilesController::AddFavorite(favorites, QStringLiteral("F%1").arg(index), {}),
                          CFilesController::kFilesOk);
            }
        }
    } else {
        refused = Path("other.orvc");
        QByteArray bytes = savedBefore;
        if (row.message == kTextCutShort) {
            // Cut inside a register line, as a copy that stopped short.
            bytes = bytes.left(bytes.indexOf("\nHR_FILTER=") + 4);
        } else {
            ASSERT_TRUE(bytes.contains(row.identityFrom)) << row.identityFrom;
            bytes.replace(row.identityFrom, row.identityTo);
        }
        ASSERT_TRUE(WriteAll(refused, bytes));
    }

    HandOver(refused);
    // The refusal is all the user sees: nothing was left, so there was nothing to ask.
    // In the language the window runs in.
    QString message = CTranslationController::GetText(row.message);
    const auto& [identifier, firmware, hardware] = row.fileFor;
    if (row.knownModel) {
        message +=
            QStringLiteral("\n\n") +
            CTranslationController::GetText(3713).arg(QStringLiteral("KC480")).arg(firmware).arg(hardware) +
            QLatin1Char('\n') +
            CTranslationController::GetText(3715).arg(QStringLiteral("KC480"),
                                                      CTranslationController::GetText(3716).arg(112).arg(3));
    } else if (identifier != 0) {
        message += QStringLiteral("\n\n") +
                   CTranslationController::GetText(3714).arg(identifier).arg(firmware).arg(hardware);
    }
    EXPECT_EQ(m_messages.join(QLatin1Char('|')).toStdString(), message.toStdString());
    EXPECT_FALSE(m_dialogs.contains(QStringLiteral("TFSaveOrSend")));
    EXPECT_EQ(m_form->ConfigurationScreen(), screen);
    EXPECT_EQ(m_form->ScreenState(), 4);
    const RL::CacheSnapshot after = RL::TakeSnapshot();
    EXPECT_EQ(after.currentValues, before.currentValues);
    EXPECT_EQ(after.readValues, before.readValues);
    EXPECT_EQ(screen->GetValuesChanged(), row.editFirst);

    // What the screen shows is what a save writes, over the file it came from.
    SaveThroughToolBar(opened);
    const QByteArray savedAfter = ReadAll(opened);
    EXPECT_GT(savedAfter.size(), 3000);
    QByteArray expected = savedBefore;
    if (row.editFirst) {
        const qsizetype at = expected.indexOf("\nHR_FILTER=") + 1;
        expected.replace(at, expected.indexOf('\n', at) - at, "HR_FILTER=7");
    }
    EXPECT_EQ(savedAfter, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFileInMainWindowTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
struct TRackCutCase
{
    const char* name;
    const char* lastLine; ///< the file is cut right after the line that starts so; empty: whole
    bool chopLineEnd;     ///< the last line's end taken away
    bool opens;
};

void PrintTo(const TRackCutCase& row, std::ostream* out) { *out << row.name; }

const TRackCutCase kRackCutCases[] = {
    {"CutAfterTheReadOnlySectionLine", "[REGISTERS_NOT_WRITABLE]", false, false},
    {"CutAfterTheFirstSlotSectionLine", "[SM1]", false, false},
    {"CutAfterTheFirstSlotIdentity", "HR_ID_EXT_MOD_1=", false, false},
    {"CutAfterTheLastSlotSectionLine", "[SM8]", false, false},
    {"WholeWithoutTheLastLineEnd", "", true, true},
    {"Whole", "", false, true},
};

class RackFileCutTest : public FilesInMainWindowTest, public ::testing::WithParamInterface<TRackCutCase>
{
};
} // namespace

TEST_P(RackFileCutTest, IsRefusedOrOpensWithItsModules)
{
    const TRackCutCase& row = GetParam();
    ASSERT_NE(OpenRackWithModule(-125), nullptr);
    const QString whole = Path("rack.orvc");
    SaveThroughToolBar(whole);
    QByteArray bytes = ReadAll(whole);
    ASSERT_TRUE(bytes.endsWith('\n'));
    if (*row.lastLine != '\0') {
        bytes = CutAfterLine(bytes, row.lastLine);
        ASSERT_FALSE(bytes.isEmpty()) << row.lastLine;
    }
    if (row.chopLineEnd) {
        bytes.chop(1);
    }
    const QString handed = Path("handed.orvc");
    ASSERT_TRUE(WriteAll(handed, bytes));
    m_form->btnHomeClick();
    ASSERT_EQ(m_form->ScreenState(), 0);
    RL::ClearValues();

    HandOver(handed);
    if (row.opens) {
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('|')).toStdString();
        ASSERT_NE(BuiltScreen(), nullptr);
        EXPECT_TRUE(SlotOneHoldsAModule());
        EXPECT_EQ(RL::GetValue(kModuleRegister), -125);
    } else {
        EXPECT_EQ(m_messages, QStringList{CTranslationController::GetText(kTextCutShort)});
        EXPECT_EQ(m_form->ScreenState(), 0);
        EXPECT_EQ(m_form->ConfigurationScreen(), nullptr);
        EXPECT_EQ(RL::GetValue(kModuleRegister), RL::NoValue);
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, RackFileCutTest, ::testing::ValuesIn(kRackCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesInMainWindowTest, OlderRackFileOpensOnAnEmptyRackAfterAFileWithModules)
{
    ASSERT_TRUE(StartWindow());
    const QString withModules = Path("rack.orvc");
    ASSERT_TRUE(QFile::copy(TestSupport::FixturePath(QStringLiteral("config/kr800-rack.orvc")), withModules));
    HandOver(withModules);
    ASSERT_NE(BuiltScreen(), nullptr);
    ASSERT_TRUE(SlotOneHoldsAModule());
    ASSERT_TRUE(ShownModuleValues(*BuiltScreen()).contains(QStringLiteral("A1LO")));
    m_form->btnHomeClick();
    ASSERT_EQ(m_form->ScreenState(), 0);

    // The older single-section layout names no modules.
    const QString older = Path("older.orvc");
    {
        const Device rack = CConfigurationController::GetCurrentDevice();
        IniFile file(older);
        file.WriteInteger("DEVICE", "ID", rack.GetIdentification().GetDeviceIdentifier());
        file.WriteInteger("DEVICE", "FIRMWARE", rack.GetIdentification().GetFirmwareVersion());
        file.WriteInteger("DEVICE", "HARDWARE", rack.GetIdentification().GetHardwareVersion());
        file.WriteInteger("DEVICE", "VERSION", rack.GetIdentification().GetVersion());
        file.WriteInteger("REGISTERS", "HR_SCAN_TIME", 35);
        ASSERT_TRUE(file.UpdateFile());
    }
    HandOver(older);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('|')).toStdString();
    TFrameConfigurationScreen* screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SCAN_TIME")), 35);
    EXPECT_FALSE(SlotOneHoldsAModule());
    EXPECT_FALSE(ShownModuleValues(*screen).contains(QStringLiteral("A1LO")));
}

TEST_F(FilesInMainWindowTest, ReportOfARackFilePrintsModuleValuesAsItsPagesShowThem)
{
    ASSERT_NE(OpenRackWithModule(-125), nullptr);
    RL::SetValue(QStringLiteral("HR_AI1_HIGH_EXT_MOD_1"), 2505);
    const QString path = Path("rack.orvc");
    SaveThroughToolBar(path);
    m_form->btnHomeClick();
    HandOver(path);
    TFrameConfigurationScreen* screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);

    const QMap<QString, QString> shown = ShownModuleValues(*screen);
    ASSERT_EQ(shown.value(QStringLiteral("A1LO")), QStringLiteral("-12.5"));
    ASSERT_EQ(shown.value(QStringLiteral("A1HI")), QStringLiteral("250.5"));

    bool previewShown = false;
    auto preview = AnswerNextDialog({Inspect([&previewShown](QWidget* dialog) {
                                         previewShown =
                                             dialog->objectName() == QLatin1String("ConfigReportPreview");
                                     }),
                                     Reject()});
    m_form->btnConfigReportClick();
    EXPECT_TRUE(preview->Finished());
    EXPECT_TRUE(previewShown);
    int moduleRows = 0;
    for (const Config_Report_Data& reportRow : screen->reportRows) {
        if (!reportRow.parameter.endsWith(QStringLiteral("(") + CSlots::Caption(1) + QStringLiteral(")")) ||
            !shown.contains(reportRow.mnemonic)) {
            continue;
        }
        ++moduleRows;
        EXPECT_EQ(reportRow.value, shown.value(reportRow.mnemonic)) << reportRow.mnemonic.toStdString();
    }
    EXPECT_GE(moduleRows, 2);
    // The preview and the PDF print this document.
    const QString printed = screen->BuildConfigReport()->toPlainText();
    EXPECT_TRUE(printed.contains(QStringLiteral("-12.5")));
    EXPECT_TRUE(printed.contains(QStringLiteral("250.5")));
    EXPECT_FALSE(printed.contains(QStringLiteral("2505")));
}

// A file kept while the model's description changed under it (a register renamed, an option and a
// range narrowed), or edited by hand: what the description does not take is told when it opens, the
// values the program could not understand come through a save as the file had them, a value out of
// its limits stays what the file holds.
TEST_F(FilesInMainWindowTest, ValuesTheDescriptionDoesNotTakeAreToldAndASaveKeepsThem)
{
    const QString saved = OpenSavedKc480();
    ASSERT_FALSE(saved.isEmpty());
    QString text = QString::fromUtf8(ReadAll(saved));
    for (const auto& [key, value] : {std::pair{"HR_FILTER", "abc"},
                                     {"HR_BAUD", "9"},
                                     {"HR_OFFSET", "5000"},
                                     {"HR_DT", "-5"},
                                     {"HR_CTRL_MODE", "1"}}) {
        const QRegularExpression line(QStringLiteral("^%1=.*$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        ASSERT_TRUE(line.match(text).hasMatch()) << key;
        text.replace(line, QStringLiteral("%1=%2").arg(QLatin1String(key), QLatin1String(value)));
    }
    text.replace(QStringLiteral("[REGISTERS_WRITABLE]\n"),
                 QStringLiteral("[REGISTERS_WRITABLE]\nHR_OLD_SP=77\n"));
    text.replace(QStringLiteral("[REGISTERS_NOT_WRITABLE]\n"),
                 QStringLiteral("HR_PB=1\n[REGISTERS_NOT_WRITABLE]\n"));
    const QString kept = Path("kept.orvc");
    ASSERT_TRUE(WriteAll(kept, text.toUtf8()));

    HandOver(kept);
    TFrameConfigurationScreen* screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);
    // In the language the window runs in.
    const auto line = [](int number, const QString& first, const QString& second) {
        return QStringLiteral("• ") + CTranslationController::GetText(number).arg(first, second);
    };
    const QStringList expected = {
        CTranslationController::GetText(3670).arg(QStringLiteral("KC480")),
        line(3671, QStringLiteral("HR_OLD_SP"), QStringLiteral("77")),
        line(3672, RL::ParameterText(QStringLiteral("HR_FILTER")), QStringLiteral("abc")),
        line(3674, RL::ParameterText(QStringLiteral("HR_BAUD")), QStringLiteral("9")),
        line(
            3673, RL::ParameterText(QStringLiteral("HR_OFFSET")),
            CTranslationController::Translate(RL::GetDisplayText(QStringLiteral("HR_OFFSET"), false, false))),
        // Not shown in on/off control: a send would write its default.
        line(3678, RL::ParameterText(QStringLiteral("HR_DT")),
             CTranslationController::Translate(RL::GetDisplayText(QStringLiteral("HR_DT"), false, false))),
        line(3675, RL::ParameterText(QStringLiteral("HR_PB")), QStringLiteral("1")),
    };
    EXPECT_EQ(m_messages.value(m_messages.size() - 1).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());

    // Saved before its page was shown, the register without a value keeps the file's text; shown, it
    // has the model's default, as the notice says.
    const QString before = Path("before.orvc");
    SaveThroughToolBar(before);
    EXPECT_EQ(
        IniFile(before).ReadString(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_FILTER"), {}),
        "abc");
    ShowEveryListPage(*screen, [](const TFrameListConfiguration&) {});
    const QString again = Path("again.orvc");
    SaveThroughToolBar(again);
    const IniFile file(again);
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_OLD_SP"), {}), "77");
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_FILTER"), {}),
              RL::FindRegister(QStringLiteral("HR_FILTER"))->GetInformation()->GetDefaultValue());
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_OFFSET"), {}), "5000");
}

// A rack file whose module this program no longer knows (its description gone in a newer version):
// the user is told, and the slot's values come through a save as the file had them.
TEST_F(FilesInMainWindowTest, AModuleThatCannotBePlacedIsToldAndASaveKeepsItsValues)
{
    ASSERT_TRUE(StartWindow());
    QByteArray text = ReadAll(TestSupport::FixturePath(QStringLiteral("config/kr800-rack.orvc")));
    ASSERT_TRUE(text.contains("HR_ID_EXT_MOD_1=302\n"));
    text.replace("HR_ID_EXT_MOD_1=302\n", "HR_ID_EXT_MOD_1=399\n");
    const QString unknown = Path("unknown-module.orvc");
    ASSERT_TRUE(WriteAll(unknown, text));

    HandOver(unknown);
    ASSERT_NE(BuiltScreen(), nullptr);
    EXPECT_FALSE(SlotOneHoldsAModule());
    const QString told = m_messages.join(QLatin1Char('|'));
    EXPECT_TRUE(told.contains(CTranslationController::GetText(3677).arg(1).arg(399).arg(11)))
        << told.toStdString();

    const QString saved = Path("saved-rack.orvc");
    SaveThroughToolBar(saved);
    const IniFile file(saved);
    EXPECT_EQ(file.ReadString(QStringLiteral("SM1"), QStringLiteral("HR_ID_EXT_MOD_1"), {}), "399");
    EXPECT_EQ(file.ReadString(QStringLiteral("SM1"), QStringLiteral("HR_FW_VERSION_EXT_MOD_1"), {}), "110");
    EXPECT_EQ(file.ReadString(QStringLiteral("SM1"), QStringLiteral("HR_AI1_TYPE_EXT_MOD_1"), {}), "3");
}

// A rack file kept while a placed module's description changed under it (a register gone, a range
// narrowed), or edited by hand: what its slot section holds that the module does not take is told, the
// keys the module no longer has come through a save as the file had them, and a value the opening
// replaced is told with what took its place.
TEST_F(FilesInMainWindowTest, SlotValuesItsModuleDoesNotTakeAreToldAndASaveKeepsThem)
{
    ASSERT_TRUE(StartWindow());
    QByteArray text = ReadAll(TestSupport::FixturePath(QStringLiteral("config/kr800-rack.orvc")));
    ASSERT_TRUE(text.contains("HR_AI1_TYPE_EXT_MOD_1=3\n"));
    text.replace("HR_AI1_TYPE_EXT_MOD_1=3\n", "HR_AI1_TYPE_EXT_MOD_1=3\n"
                                              "HR_AI1_OLD_EXT_MOD_1=5\n"
                                              "HR_AI1_LOW_EXT_MOD_1=abc\n"
                                              "HR_AI1_HIGH_EXT_MOD_1=20000\n"
                                              "HR_AI1_TYPE_EXT_MOD_1=2\n");
    const QString kept = Path("kept-rack.orvc");
    ASSERT_TRUE(WriteAll(kept, text));

    HandOver(kept);
    ASSERT_NE(BuiltScreen(), nullptr);
    ASSERT_TRUE(SlotOneHoldsAModule());
    const auto line = [](int number, const QString& first, const QString& second) {
        return QStringLiteral("• ") + CTranslationController::GetText(number).arg(first, second);
    };
    const QString high = QStringLiteral("HR_AI1_HIGH_EXT_MOD_1");
    // The opening of a rack puts the default (100.0) in place of a value outside the limits.
    ASSERT_EQ(RL::GetValue(high), 1000);
    const QStringList expected = {
        CTranslationController::GetText(3670).arg(QStringLiteral("KR800")),
        line(3671, QStringLiteral("HR_AI1_OLD_EXT_MOD_1"), QStringLiteral("5")),
        line(3672, RL::ParameterText(QStringLiteral("HR_AI1_LOW_EXT_MOD_1")), QStringLiteral("abc")),
        QStringLiteral("• ") + CTranslationController::GetText(3717).arg(RL::ParameterText(high),
                                                                         QStringLiteral("2000.0"),
                                                                         QStringLiteral("100.0")),
        line(3675, RL::ParameterText(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")), QStringLiteral("2")),
    };
    EXPECT_EQ(m_messages.value(m_messages.size() - 1).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());

    const QString saved = Path("saved-kept-rack.orvc");
    SaveThroughToolBar(saved);
    const IniFile file(saved);
    EXPECT_EQ(file.ReadString(QStringLiteral("SM1"), QStringLiteral("HR_AI1_OLD_EXT_MOD_1"), {}), "5");
    EXPECT_EQ(file.ReadString(QStringLiteral("SM1"), QStringLiteral("HR_AI1_LOW_EXT_MOD_1"), {}), "abc");
    EXPECT_EQ(file.ReadString(QStringLiteral("SM1"), QStringLiteral("HR_AI1_TYPE_EXT_MOD_1"), {}), "3");
    EXPECT_EQ(file.ReadString(QStringLiteral("SM1"), high, {}), "1000");
}
