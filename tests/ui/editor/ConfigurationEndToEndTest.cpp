// End to end: each shipped sample device served by the simulated device over loopback TCP and a
// pseudo-terminal is read through the communication operations into the value cache, and the
// configuration screen then shows every register of every page in the row and editor its
// description asks for, with the value read from the device.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "ShownRows.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "services/CConfigurationController.h"
#include "logic/CConstraintChecks.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"
#include "ui/editor/CTabStructure.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/CBasicRows.h"
#include "ui/pages/TFrameBasicConfiguration.h"
#include "ui/pages/TFrameCbb.h"
#include "ui/pages/TFrameEdit.h"
#include "ui/pages/TFrameRadioButton.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {

// One sample file over one medium; the whole suite runs once for each such pair.
struct TEndToEndCase
{
    QString file;
    SimLink::Medium medium;
};

void PrintTo(const TEndToEndCase& row, std::ostream* out) { *out << row.file.toStdString(); }

// Runs while gtest registers the tests, before any fixture is set up, so it may use nothing that a
// fixture prepares. Each file gives two cases, one for TCP and one for the pseudo-terminal, and
// sorting by name keeps their order stable.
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



/// Row i shows register id with its editor and the value read from the device.
void ExpectRowShowsReadValue(const TFrameRegisterList& row, const Device& device)
{
    const QString id = row.registerId;
    // Adds the identifier to each failure below; without it, one among many rows could not be told
    // from the others.
    SCOPED_TRACE(id.toStdString());
    const auto reg = RL::FindRegister(id);
    const auto information = reg->GetInformation();
    const SharedStringList options = RL::GetOptionList(id, true);
    // The kind of editor expected follows from the register, from whether it has options and from
    // whether it is secret. The checks below then look at the widget that these settings call for.
    const CRegisterRows::TRowSettings settings = CRegisterRows::ChooseRowSettings(
        *reg, !options->isEmpty(), CRegisterRows::IsSecretRegister(id, reg->GetInformation()));
    // Only physical registers must have a read value here, and the personalization register is
    // left out of this check.
    if (information->IsPhysical() &&
        id != device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization()) {
        EXPECT_NE(RL::GetReadValue(id), RL::NoValue);
    }
    if (settings.hasOptions) {
        // isVisibleTo asks whether the editor would show if the row did, so it holds even while
        // the screen itself is hidden. A failed ASSERT leaves this function only, and the caller
        // goes on with the next row.
        ASSERT_TRUE(row.cbbTeste->isVisibleTo(&row));
        const int index = CRegisterRows::OptionIndexOfText(RL::GetDisplayText(id, false, true));
        // Must come before options->at(index), which needs a valid position.
        ASSERT_TRUE(CRegisterRows::IsOptionIndexInRange(index));
        EXPECT_EQ(row.cbbTeste->currentIndex(), index);
        EXPECT_EQ(row.cbbTeste->currentText(), CTranslationController::Translate(options->at(index)));
        return;
    }
    const QString text = CTranslationController::Translate(RL::GetDisplayText(id, false, false));
    // For an hour value only the choice of the editor is checked, not the time it shows.
    if (settings.valueType == CRegisterRows::kValueHour) {
        ASSERT_TRUE(row.edtTime->isVisibleTo(&row));
        return;
    }
    ASSERT_TRUE(row.edtValue->isVisibleTo(&row));
    // Compares two conditions, so a secret shown openly fails, and so does an ordinary value that
    // is masked.
    EXPECT_EQ(row.edtValue->echoMode() == QLineEdit::Password, settings.hideText);
    if (!settings.file) {
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(row.edtValue->text(), text) << "the whole value, whatever the typing limit";
    }
}

// Each test calls ServeCase first, which leaves a running link, a current device and a filled
// value cache; TearDown takes the connection down again.
class ConfigurationEndToEndTest : public ConfigurationFixture,
                                  public ::testing::WithParamInterface<TEndToEndCase>
{
protected:
    // The program's end of the connection closes before the link that serves it, and the base
    // cleans up last, when nothing uses the line any more.
    void TearDown() override
    {
        CC::CloseTcp();
        m_link.reset();
        ConfigurationFixture::TearDown();
    }

    /// The case's shipped description served on its line, made the current device and read whole;
    /// null, after the failure is reported, when any step fails.
    std::shared_ptr<Device> ServeCase()
    {
        // This copy is loaded only to learn the product name; the device that is served and
        // returned is the catalogue's own.
        Device description;
        QString error;
        if (!DescriptionDevice::LoadDescription(ShippedFolder() + QLatin1Char('/') + GetParam().file,
                                                description, &error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        const auto device = CatalogueDevice(description.GetAbout().GetProductName());
        if (!device) {
            ADD_FAILURE() << "not in the catalogue: " << GetParam().file.toStdString();
            return nullptr;
        }
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        // The link is kept in the fixture and not in a local variable, since it has to go on
        // serving after this function returns.
        m_link = ServeOnLink(*device, options, m_simulator, GetParam().medium, &error);
        if (!m_link) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        // Directs the communication to the new link, so it has to come before ReadEveryRegister.
        UseLine(*m_link, GetParam().medium);
        if (CConfigurationController::SetCurrentDevice(*device) != CConfigurationController::kConfigOk) {
            ADD_FAILURE() << "not made current";
            return nullptr;
        }
        // Kept in a variable because its message is needed for the report; an ASSERT cannot be
        // used in a function that returns a value.
        const ::testing::AssertionResult read = ReadEveryRegister(*device);
        if (!read) {
            ADD_FAILURE() << read.message();
            return nullptr;
        }
        return device;
    }

    std::unique_ptr<SimLink> m_link;
    // Declared after m_link, it would be destroyed before it; TearDown resets the link first, so
    // the link does not outlive the simulator it was given.
    DeviceSimulator m_simulator{1};
};
} // namespace

TEST_P(ConfigurationEndToEndTest, EveryValueReadShowsInItsRowAndEditor)
{
    const std::shared_ptr<Device> device = ServeCase();
    ASSERT_TRUE(device);

    TFrameConfigurationScreen screen(nullptr, {}, false);
    ASSERT_TRUE(ShowBuilt(screen));
    // Counted because a screen without rows would call the check zero times and pass.
    int rows = 0;
    ForEachShownRow(screen, [&](const TFrameRegisterList& row) {
        ExpectRowShowsReadValue(row, *device);
        ++rows;
    });
    EXPECT_GT(rows, 0);
}

namespace {
/// The text a basic row shows for its register's cached value.
QString ShownBasicText(const QString& id, bool stringRepresentation)
{
    // Comes before the text is asked for, so that the text is made from the composed value.
    RL::ComposeValue(id);
    return CTranslationController::Translate(RL::GetDisplayText(id, stringRepresentation, false));
}

/// The row of a register now on the basic page (a change may rebuild the rows), or null.
template <class TRow> TRow* RowOf(const TFrameConfigurationScreen& screen, const QString& id)
{
    // Rows that are hidden count as absent, so callers must expect null after a change. Ask again
    // after each change instead of keeping the pointer, since the rows may have been rebuilt.
    for (TRow* row : screen.BasicPage()->findChildren<TRow*>()) {
        if (row->isVisibleTo(screen.BasicPage()) && row->Row()->GetUniqueIdentifier() == id) {
            return row;
        }
    }
    return nullptr;
}

/// The typed whole number is the number shown ("1", "1,0" and "1 ms" alike).
bool SameNumber(const QString& shown, const QString& typed)
{
    static const QRegularExpression leading(QStringLiteral("^-?[0-9]+([.,][0-9]+)?"));
    QString number = leading.match(shown.trimmed()).captured(0);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && value == typed.toDouble();
}
} // namespace

// Compares each row with the cache first, then types a number within and one outside the limits,
// then picks another option in each writable choice row. The comparison has to come first, since
// the later steps change the values.
TEST_P(ConfigurationEndToEndTest, BasicPageShowsTheDeviceValuesAndTakesChanges)
{
    const std::shared_ptr<Device> device = ServeCase();
    ASSERT_TRUE(device);

    TFrameConfigurationScreen screen(nullptr, {}, false);
    ASSERT_TRUE(ShowBuilt(screen, true));
    ASSERT_NE(screen.BasicPage(), nullptr);

    // Every row shows the value read from the device.
    QList<QFrame*> rows;
    // The rows are numbered without gaps from zero, so the first missing name ends the loop. A gap
    // would cut the list short, and the comparison of sizes below would notice it.
    for (int i = 0;; ++i) {
        auto* row = screen.BasicPage()->findChild<QFrame*>(QStringLiteral("Frame_Basic_%1").arg(i));
        if (row == nullptr) {
            break;
        }
        rows.append(row);
    }
    // The basic page is the first screen of the first tab; its displayable registers give the
    // number of rows to expect.
    const auto shown = screen.FilterDisplayableRegisters(
        CTabStructure::CollectTabRecords(CDescriptionsController::GetInterfaceStructure(*device))
            .tabs.front()
            .screens.front()
            ->GetRegisters());
    ASSERT_EQ(rows.size(), shown->size());
    ASSERT_GT(rows.size(), 0);
    // The first writable row that holds a number is the one used for the typing test; a device
    // without such a row skips that part.
    TFrameEdit* numericEdit = nullptr;
    // Identifiers and not widgets, because a change may rebuild the rows and leave a stored
    // pointer dangling.
    QStringList optionIds;
    for (QFrame* row : std::as_const(rows)) {
        if (auto* edit = qobject_cast<TFrameEdit*>(row)) {
            const QString id = edit->Row()->GetUniqueIdentifier();
            EXPECT_EQ(edit->edtValue->text(), ShownBasicText(id, false)) << id.toStdString();
            if (!edit->TextMode() && numericEdit == nullptr && RL::IsWritable(id)) {
                numericEdit = edit;
            }
        } else if (auto* radio = qobject_cast<TFrameRadioButton*>(row)) {
            const QString id = radio->Row()->GetUniqueIdentifier();
            const int position = radio->OptionTexts().indexOf(ShownBasicText(id, true));
            // indexOf gives -1 when the value matches no option; the row is then expected to stand
            // on its first one.
            EXPECT_EQ(radio->ItemIndex(), std::max(position, 0)) << id.toStdString();
            if (radio->OptionTexts().size() > 1 && RL::IsWritable(id)) {
                optionIds << id;
            }
        } else if (auto* cbb = qobject_cast<TFrameCbb*>(row)) {
            const QString id = cbb->Row()->GetUniqueIdentifier();
            EXPECT_EQ(cbb->cbbOptions->currentText(), ShownBasicText(id, true)) << id.toStdString();
            if (RL::IsWritable(id)) {
                optionIds << id;
            }
        } else {
            ADD_FAILURE() << "row of unknown kind " << row->objectName().toStdString();
        }
    }

    // The checks within this block apply only when such a row was found, and each half runs only
    // if a suitable number turns up.
    if (numericEdit != nullptr) {
    // A typed value within the limits is stored in the register's own format; one outside them is
    // refused with a message naming the parameter, and the row shows the kept value again.
    const QString id = numericEdit->Row()->GetUniqueIdentifier();
    QString within;
    QString outside;
    // Takes the first candidate that differs from the current value, so that storing it is a
    // visible change: if "1" is what the register already holds, "2" is tried next.
    for (const char* text : {"1", "2", "3", "10", "0"}) {
        const std::optional<int64_t> value = CBasicRows::TypedValue(id, QLatin1String(text));
        if (within.isEmpty() && value && *value != RL::GetValue(id) && RL::IsWithinLimits(id, *value)) {
            within = QLatin1String(text);
        }
    }
    // Tries a large positive number and then a negative one, for a register whose limits would
    // admit the first. If both are allowed, outside stays empty and the refusal is not tested.
    for (const char* text : {"99999999", "-9999999"}) {
        const std::optional<int64_t> value = CBasicRows::TypedValue(id, QLatin1String(text));
        if (outside.isEmpty() && value && !RL::IsWithinLimits(id, *value)) {
            outside = QLatin1String(text);
        }
    }
    // Looks the row up afresh at each call. Selecting the old text makes the keys replace it
    // instead of adding to it, and Return ends the entry as a user would.
    const auto typeInto = [&](const QString& text) {
        TFrameEdit* edit = RowOf<TFrameEdit>(screen, id);
        ASSERT_NE(edit, nullptr);
        edit->edtValue->setFocus();
        edit->edtValue->selectAll();
        QTest::keyClicks(edit->edtValue, text);
        QTest::keyClick(edit->edtValue, Qt::Key_Return);
    };
    if (!within.isEmpty()) {
        typeInto(within);
        EXPECT_EQ(RL::GetValue(id), *CBasicRows::TypedValue(id, within));
        if (TFrameEdit* edit = RowOf<TFrameEdit>(screen, id)) {
            EXPECT_TRUE(SameNumber(edit->edtValue->text(), within))
                << id.toStdString() << " typed " << within.toStdString() << " shows "
                << edit->edtValue->text().toStdString();
        }
    }
    // The change just made may have hidden this row, in which case there is nothing left to type
    // into.
    if (!outside.isEmpty() && RowOf<TFrameEdit>(screen, id) != nullptr) {
        const int64_t kept = RL::GetValue(id);
        // Queued before typing, because the refusal appears while the Return key is still being
        // handled.
        auto answer = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&](QWidget* dialog) {
                 const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
                 ASSERT_NE(text, nullptr);
                 EXPECT_EQ(text->toPlainText(), CBasicRows::RefusalMessage(id, *CBasicRows::TypedValue(id, outside)));
             }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
        typeInto(outside);
        EXPECT_TRUE(answer->Finished());
        EXPECT_EQ(RL::GetValue(id), kept);
        TFrameEdit* edit = RowOf<TFrameEdit>(screen, id);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->edtValue->text(), ShownBasicText(id, false));
    }
    }

    // A chosen option stores the option's value, not its position.
    for (const QString& optionId : optionIds) {
        // The identifier belongs to one kind of row, so at most one of the two pointers is
        // expected to be set, and radio is tried first from here on.
        auto* radio = RowOf<TFrameRadioButton>(screen, optionId);
        auto* cbb = RowOf<TFrameCbb>(screen, optionId);
        if (radio == nullptr && cbb == nullptr) {
            continue; // hidden by an earlier change
        }
        const int current = radio ? radio->ItemIndex() : cbb->cbbOptions->currentIndex();
        const int count = radio ? static_cast<int>(radio->OptionTexts().size()) : cbb->cbbOptions->count();
        std::optional<int64_t> expected;
        int chosen = -1;
        // Stops at the first option that is not the current one, has a value and lies within the
        // limits. With position 0 current and position 1 allowed, 1 is chosen.
        for (int p = 0; p < count && !expected; ++p) {
            const std::optional<int64_t> value = CBasicRows::OptionValue(optionId, p);
            if (p != current && value && RL::IsWithinLimits(optionId, *value)) {
                expected = value;
                chosen = p;
            }
        }
        // No other allowed option exists, so there is no change to test in this row.
        if (!expected) {
            continue;
        }
        if (radio) {
            radio->Options->findChild<QRadioButton*>(QStringLiteral("Option%1").arg(chosen))->click();
        } else {
            // QComboBox emits activated only for a choice made by the user, not for
            // setCurrentIndex, so the signal is sent directly to stand for that choice.
            emit cbb->cbbOptions->activated(chosen);
        }
        EXPECT_EQ(RL::GetValue(optionId), *expected) << optionId.toStdString();
        EXPECT_TRUE(screen.GetValuesChanged());
    }
}

// Removes one value from the cache after reading everything, then saves. The value has to come
// back from the device before the file is written, so both the cache and the file are checked.
TEST_P(ConfigurationEndToEndTest, SavingReadsTheRegistersWithoutAValueFirst)
{
    const std::shared_ptr<Device> device = ServeCase();
    ASSERT_TRUE(device);

    // A physical register the device holds a value for, forgotten as if never read.
    QString forgotten;
    int64_t deviceValue = RL::NoValue;
    // Takes the first physical register with a value, passing over the authentication register,
    // and remembers the value to compare with after the save.
    for (const auto& reg : std::as_const(*device->GetDeviceRegisters().GetRegisters())) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        if (reg->GetInformation()->IsPhysical() && RL::GetValue(id) != RL::NoValue &&
            id != device->GetDeviceRegisters().GetProtectionRegisters().GetAutentication()) {
            forgotten = id;
            deviceValue = RL::GetValue(id);
            break;
        }
    }
    ASSERT_FALSE(forgotten.isEmpty());

    TFrameConfigurationScreen screen(nullptr, {}, false);
    ASSERT_TRUE(ShowBuilt(screen, true));
    // Both the current and the read value are cleared, and only after the screen is built, so that
    // building it cannot see or refill the gap.
    RL::SetValue(forgotten, RL::NoValue);
    RL::SetReadValue(forgotten, RL::NoValue);

    const QString path = m_folder.filePath(QStringLiteral("read-first.orvc"));
    // The directory is shared by the whole program, so it is put back right after the save, before
    // any check runs.
    const QString savedDirectory = CConfigurationController::GetDirectory();
    CConfigurationController::SetDirectory(m_folder.path());
    QString shownFolder;
    auto chosen = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&shownFolder](QWidget* dialog) {
             if (auto* fileDialog = qobject_cast<QFileDialog*>(dialog)) {
                 shownFolder = fileDialog->directory().canonicalPath();
             }
         }),
         TestSupport::Type(path, QStringLiteral("fileNameEdit")), TestSupport::Accept()});
    // The second dialog of the save, answered with its positive button; both answers are queued
    // before the call that opens them.
    auto confirmed = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen.SaveConfiguration(false, false);
    CConfigurationController::SetDirectory(savedDirectory);
    EXPECT_TRUE(chosen->Finished());
    EXPECT_TRUE(confirmed->Finished());
    // The dialog opens in the work folder.
    EXPECT_EQ(shownFolder, QDir(m_folder.path()).canonicalPath());
    EXPECT_EQ(RL::GetValue(forgotten), deviceValue);
    const IniFile file(path);
    // The register may be in either section, depending on whether it is writable. If it is in
    // neither, the read below gives the empty default and the comparison fails.
    const QString section = file.ValueExists(QStringLiteral("REGISTERS_WRITABLE"), forgotten)
                                ? QStringLiteral("REGISTERS_WRITABLE")
                                : QStringLiteral("REGISTERS_NOT_WRITABLE");
    EXPECT_EQ(file.ReadString(section, forgotten, {}), QString::number(deviceValue)) << forgotten.toStdString();
}

// gtest allows only letters, digits and underscores in these names and needs each to be unique.
// The extension and the underscores are dropped, and the medium tells the two cases of one file
// apart: "A_B.json" gives "ABTcp" and "ABPty".
INSTANTIATE_TEST_SUITE_P(Samples, ConfigurationEndToEndTest, ::testing::ValuesIn(Cases()),
                         [](const auto& row) {
                             QString name = QFileInfo(row.param.file).completeBaseName();
                             name.remove(QLatin1Char('_'));
                             return (name + (row.param.medium == SimLink::Medium::Pty
                                                 ? QStringLiteral("Pty")
                                                 : QStringLiteral("Tcp")))
                                 .toStdString();
                         });
