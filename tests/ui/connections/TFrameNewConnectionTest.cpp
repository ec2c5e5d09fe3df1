// The network editor as a person uses it, in its pop-up host, answered by the dialog helper: networks
// are created, edited, renamed and removed and are there again at the next opening.

#include "ui/connections/TFrameNewConnection.h"

#include <cerrno>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

#include "ConnectionsFixture.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramLook.h"
#include "ui/scan/CConnectionEditorSession.h"

using namespace ConnectionsFixture;
using TestSupport::AnswerNextDialog;
using TestSupport::Inspect;
using TestSupport::Press;
using TestSupport::Type;

namespace {
// Drives the network editor through scripted dialog steps and checks what reaches the connections
// files, the session's callbacks and the communication parameters. The editor is modal, so a test
// queues its script with AnswerNextDialog before calling Open, and queues a second script for a
// question or notice that a step of the first brings up. After Open returns, Finished tells
// whether a script ran to its end. Further fixtures build the editor directly to check its look in
// four languages, or repeat the scripted run for clashing names and for a file that refuses
// changes.
constexpr int kEnglish = 1;

class TFrameNewConnectionTest : public ::testing::Test
{
protected:
    // State is reset before the translations and the language are set. English is needed because
    // tests compare texts such as "New network".
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(kEnglish);
        // Two fixed ports in place of those of the machine. Index 1 in the port box is therefore
        // /dev/ttyUSB12.
        m_session.presentPorts = [] { return QStringList{"/dev/ttyUSB0", "/dev/ttyUSB12"}; };
        // Replaces the real start by a counter, so a test can tell whether the editor's end
        // started the worker.
        m_session.startWorker = [this] { ++m_workerStarts; };
        m_session.rs485Applied = [this](const DeviceRS485& record) { m_applied << record.ConnectionName; };
    }

    void TearDown() override
    {
        // A script that is not used up would otherwise answer the first dialog of the next test.
        TestSupport::CancelDialogAnswers();
        CConfigurationController::ResetState();
    }

    // Returns only when the editor is closed, so the answers must be queued before and the results
    // can be checked right after.
    void Open(int medium = CConnectionEditorSession::kMediumRs485Page)
    {
        m_session.OpenConnectionEditor(nullptr, medium, m_groups);
    }

    // The default text tells an absent key from one that is stored empty.
    QString Value(const QString& path, const QString& section, const QString& key) const
    {
        return IniFile(path).ReadString(section, key, QStringLiteral("<missing>"));
    }

    // Chooses an entry the way a user does. QComboBox emits activated only for user input, not for
    // setCurrentIndex, so it is emitted by hand; without it, code that listens to the signal would
    // not run. In cbConnection, index 0 is the new network and saved ones start at 1.
    static TestSupport::DialogStep Pick(const char* comboName, int index)
    {
        return Inspect([comboName, index](QWidget* dialog) {
            auto* combo = dialog->findChild<QComboBox*>(QLatin1String(comboName));
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        });
    }

    // Gives an empty list if the box is not found, so the comparison in the test fails instead of
    // a null pointer being used.
    static QStringList Entries(QWidget* dialog, const char* comboName)
    {
        QStringList entries;
        auto* combo = dialog->findChild<QComboBox*>(QLatin1String(comboName));
        for (int i = 0; combo != nullptr && i < combo->count(); ++i) {
            entries << combo->itemText(i);
        }
        return entries;
    }

    // Must stay the first member: it moves the data root, and the default paths and the session
    // below are made under it.
    TUserData m_data;
    QString m_rs485 = CConnectionEditorSession::DefaultPaths().rs485Connections;
    QString m_tcp = CConnectionEditorSession::DefaultPaths().tcpConnections;
    CConnectionEditorSession m_session;
    // Index 1 of the group box is Plant and index 2 is Lab in the tests that pick one.
    QStringList m_groups = {QStringLiteral("All"), QStringLiteral("Plant"), QStringLiteral("Lab")};
    QStringList m_applied;
    int m_workerStarts = 0;
};
} // namespace

TEST_F(TFrameNewConnectionTest, ANewNetworkIsSavedAndListedAtTheNextOpening)
{
    // Apply comes last because it closes the editor; a step after it would find no dialog.
    const auto answer =
        AnswerNextDialog({Type(QStringLiteral("Line A"), QStringLiteral("edtConnectionName")),
                          Type(QStringLiteral("5"), QStringLiteral("edtScanMin")),
                          Type(QStringLiteral("20"), QStringLiteral("edtScanMax")), Pick("cbPorta", 1),
                          Pick("cbGrupo", 2), Press(QStringLiteral("btnApply"))});
    Open();
    EXPECT_TRUE(answer->Finished());
    // The two range fields, 5 and 20, are joined into one text.
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Line A"), QStringLiteral("ModbusAddress")),
              QStringLiteral("5-20"));
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Line A"), QStringLiteral("COM")),
              QStringLiteral("/dev/ttyUSB12"));
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Line A"), QStringLiteral("Group")), QStringLiteral("Lab"));
    EXPECT_EQ(m_applied, QStringList{"Line A"});
    EXPECT_TRUE(m_session.newConnectionFlag);
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().Port, QByteArray("/dev/ttyUSB12"));
    // The connection starts at the first address of the range.
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().Address, 5);
    EXPECT_EQ(m_workerStarts, 1);

    // A new session, as after a restart, reads the network from its file.
    CConnectionEditorSession later;
    // Only the ports are given again. The networks have to come from the file, as this session has
    // applied none.
    later.presentPorts = m_session.presentPorts;
    QStringList listed;
    const auto reopened =
        AnswerNextDialog({Inspect([&listed](QWidget* dialog) { listed = Entries(dialog, "cbConnection"); }),
                          Press(QStringLiteral("btnCancel"))});
    later.OpenConnectionEditor(nullptr, CConnectionEditorSession::kMediumRs485Page, m_groups);
    EXPECT_TRUE(reopened->Finished());
    // The entry for a new network stays first, so the saved one is at index 1.
    EXPECT_EQ(listed, (QStringList{"New network", "Line A"}));
}

TEST_F(TFrameNewConnectionTest, EditingASavedNetworkUnderANewNameMovesItsSection)
{
    DeviceRS485 one;
    one.ConnectionName = QStringLiteral("One");
    one.COM = QStringLiteral("/dev/ttyUSB12");
    one.ModbusAddress = QStringLiteral("2-9");
    one.Baudrate = QStringLiteral("7");
    one.Parity = QStringLiteral("2");
    one.StopBits = QStringLiteral("1");
    one.Group = QStringLiteral("Plant");
    one.ConnectionType = QStringLiteral("1");
    one.Timeout = QStringLiteral("900");
    // A second network with the same settings, so its section shows that the rename touched only
    // the first.
    DeviceRS485 two = one;
    two.ConnectionName = QStringLiteral("Two");
    ASSERT_EQ(CFilesController::SaveRS485Connection({}, m_rs485, one), 0);
    ASSERT_EQ(CFilesController::SaveRS485Connection({}, m_rs485, two), 0);

    bool typeLocked = false;
    QString group;
    // Picking index 1 loads One. The state of the form is read before the name is typed, so it is
    // the state right after loading.
    const auto answer =
        AnswerNextDialog({Pick("cbConnection", 1), Inspect([&](QWidget* dialog) {
                              // A loaded network keeps its connection type: the choice of a range
                              // is disabled.
                              typeLocked =
                                  !dialog->findChild<QRadioButton*>(QStringLiteral("radioScan"))->isEnabled();
                              group = dialog->findChild<QComboBox*>(QStringLiteral("cbGrupo"))->currentText();
                          }),
                          Type(QStringLiteral("Renamed"), QStringLiteral("edtConnectionName")),
                          Press(QStringLiteral("btnApply"))});
    Open();
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(typeLocked);
    EXPECT_EQ(group, QStringLiteral("Plant"));
    // The old section is gone and the new one stands at the end, so One, Two becomes Two, Renamed.
    EXPECT_EQ(IniFile(m_rs485).ReadSections(), (QStringList{"Two", "Renamed"}));
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Renamed"), QStringLiteral("ModbusAddress")),
              QStringLiteral("2-9"));
    // Fields the user did not touch must come through the load and the save unchanged. This and
    // the next checks cover them.
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Renamed"), QStringLiteral("Baudrate")), QStringLiteral("7"));
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Renamed"), QStringLiteral("Timeout")), QStringLiteral("900"));
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Renamed"), QStringLiteral("COM")),
              QStringLiteral("/dev/ttyUSB12"));
}

TEST_F(TFrameNewConnectionTest, RemoveAsksThenErasesAndKeepsTheEditorOpen)
{
    DeviceTCP plant;
    plant.ConnectionName = QStringLiteral("Plant net");
    plant.Protocol = QStringLiteral("0");
    plant.IpUrl = QStringLiteral("10.0.0.7");
    plant.Port = QStringLiteral("502");
    plant.ModbusAddress = QStringLiteral("1-5");
    plant.ConnectionType = QStringLiteral("1");
    plant.Timeout = QStringLiteral("1000");
    ASSERT_EQ(CFilesController::SaveTCPConnection({}, m_tcp, plant), 0);

    QStringList afterRemove;
    // A text no field would hold, so an empty result proves that the field was read.
    QString nameAfterRemove = QStringLiteral("?");
    // The press on btnRemove brings up a question, which the second script answers. The remaining
    // steps then go on in the same editor, which must still be open.
    const auto editor = AnswerNextDialog(
        {Pick("cbConnection", 1), Press(QStringLiteral("btnRemove")), Inspect([&](QWidget* dialog) {
             afterRemove = Entries(dialog, "cbConnection");
             nameAfterRemove = dialog->findChild<QLineEdit*>(QStringLiteral("edtConnectionName"))->text();
         }),
         Press(QStringLiteral("btnCancel"))});
    // Queued second, because its dialog appears second.
    const auto confirmation = AnswerNextDialog({Press(QStringLiteral("ButtonPositive"))});
    Open(CConnectionEditorSession::kMediumTcpPage);
    EXPECT_TRUE(editor->Finished());
    EXPECT_TRUE(confirmation->Finished());
    EXPECT_EQ(afterRemove, QStringList{"New network"});
    // The form returns to a new network and does not keep the name of the removed one.
    EXPECT_TRUE(nameAfterRemove.isEmpty());
    EXPECT_TRUE(IniFile(m_tcp).ReadSections().isEmpty());
}

TEST_F(TFrameNewConnectionTest, RemoveAnsweredNoChangesNothing)
{
    DeviceTCP plant;
    plant.ConnectionName = QStringLiteral("Plant net");
    plant.ConnectionType = QStringLiteral("1");
    plant.Protocol = QStringLiteral("0");
    ASSERT_EQ(CFilesController::SaveTCPConnection({}, m_tcp, plant), 0);
    const auto editor = AnswerNextDialog(
        {Pick("cbConnection", 1), Press(QStringLiteral("btnRemove")), Press(QStringLiteral("btnCancel"))});
    // Answering no must leave the saved section in the file.
    const auto confirmation = AnswerNextDialog({Press(QStringLiteral("ButtonNegative"))});
    Open(CConnectionEditorSession::kMediumTcpPage);
    EXPECT_TRUE(confirmation->Finished());
    EXPECT_EQ(IniFile(m_tcp).ReadSections(), QStringList{"Plant net"});
}

TEST_F(TFrameNewConnectionTest, BlanksAroundATypedNameAreNotPartOfIt)
{
    // The name field opens holding a blank; a click puts the cursor behind it, so what the user
    // types follows it. Keys are typed into the field as it is, not into a cleared one.
    const struct
    {
        const char* keys;
        const char* stored; // nullptr: refused, nothing saved
    } kCases[] = {
        {"Bench", "Bench"},
        {"Bench  ", "Bench"},
        {"  ", nullptr},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.keys);
        // Each row starts without a file, so the sections found belong to that row alone.
        QFile::remove(m_rs485);
        m_applied.clear();
        QString focused;
        QString shown;
        // The last two steps are for the refused row only, where the editor stays open after
        // Apply.
        const auto answer = AnswerNextDialog(
            {Inspect([&row, &shown](QWidget* dialog) {
                 auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("edtConnectionName"));
                 ASSERT_NE(field, nullptr);
                 shown = field->text();
                 field->setFocus();
                 // Puts the cursor at the end without selecting, so the keys follow the blank:
                 // "Bench" makes " Bench", which has to be stored as "Bench".
                 field->end(false);
                 QTest::keyClicks(field, QString::fromLatin1(row.keys));
             }),
             Type(QStringLiteral("5"), QStringLiteral("edtScanMin")),
             Type(QStringLiteral("6"), QStringLiteral("edtScanMax")), Pick("cbPorta", 1),
             Press(QStringLiteral("btnApply")), Inspect([&focused](QWidget*) {
                 if (QWidget* widget = QApplication::focusWidget()) {
                     focused = widget->objectName();
                 }
             }),
             Press(QStringLiteral("btnCancel"))});
        Open();
        // Shows that the blank really was there, without which the rows would prove nothing.
        EXPECT_EQ(shown, QStringLiteral(" "));
        if (row.stored != nullptr) {
            // Applied, the editor closed: the last two steps found no dialog.
            EXPECT_EQ(IniFile(m_rs485).ReadSections(), QStringList{QString::fromLatin1(row.stored)});
            EXPECT_EQ(Value(m_rs485, QString::fromLatin1(row.stored), QStringLiteral("ConnectionName")),
                      QString::fromLatin1(row.stored));
            EXPECT_EQ(m_applied, QStringList{QString::fromLatin1(row.stored)});
        } else {
            // The third row holds blanks alone. That counts as no name: the focus goes to the name
            // field and the script runs to its cancel.
            EXPECT_TRUE(answer->Finished());
            EXPECT_EQ(focused, QStringLiteral("edtConnectionName"));
            EXPECT_FALSE(QFileInfo::exists(m_rs485));
            EXPECT_TRUE(m_applied.isEmpty());
        }
        // After an accepted row two steps are left over. They would run in the next row's editor,
        // and one of them refers to a local variable of this row.
        TestSupport::CancelDialogAnswers();
    }
}

TEST_F(TFrameNewConnectionTest, AFailedCheckOnlyMovesTheFocus)
{
    QString focused;
    // Typing an empty text clears the field, so the name check is the one that fails.
    const auto answer = AnswerNextDialog({Type(QString(), QStringLiteral("edtConnectionName")),
                                          Press(QStringLiteral("btnApply")), Inspect([&focused](QWidget*) {
                                              if (QWidget* widget = QApplication::focusWidget()) {
                                                  focused = widget->objectName();
                                              }
                                          }),
                                          Press(QStringLiteral("btnCancel"))});
    Open();
    // The script reached its last step, so no other dialog got in the way of the failed check.
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(focused, QStringLiteral("edtConnectionName"));
    EXPECT_FALSE(QFileInfo::exists(m_rs485));
    EXPECT_TRUE(m_applied.isEmpty());
    EXPECT_EQ(m_workerStarts, 1) << "cancel starts the worker again";
}

TEST_F(TFrameNewConnectionTest, ATimeOutThatIsNoNumberIsReported)
{
    QString message;
    // The name is filled in, so the check gets as far as the time-out, which is left empty.
    const auto editor =
        AnswerNextDialog({Type(QStringLiteral("Line A"), QStringLiteral("edtConnectionName")),
                          Type(QString(), QStringLiteral("edtTimeout")), Press(QStringLiteral("btnApply")),
                          Press(QStringLiteral("btnCancel"))});
    // This time the user is told by a dialog of its own; the focus alone would not do.
    const auto notice =
        AnswerNextDialog({Inspect([&message](QWidget* dialog) { message = dialog->windowTitle(); }),
                          Press(QStringLiteral("ButtonPositive"))});
    Open();
    EXPECT_TRUE(notice->Finished());
    EXPECT_EQ(message, QStringLiteral("Orvalis"));
    // The cancel after the notice leaves nothing behind, so no file was made.
    EXPECT_FALSE(QFileInfo::exists(m_rs485));
}

TEST_F(TFrameNewConnectionTest, ASingleTcpAddressIsNotSavedAndKeepsTheConnection)
{
    // Taken before the editor opens, to compare with the address in use afterwards.
    const ParametersCommunication before = CConfigurationController::GetCommunicationParameters();
    QStringList tcpApplied;
    m_session.tcpApplied = [&tcpApplied](const DeviceTCP& record) { tcpApplied << record.ModbusAddress; };
    const auto answer = AnswerNextDialog(
        {Inspect([](QWidget* dialog) {
             // The single address field is disabled while a range is chosen, so the type has to be
             // switched before anything is typed there.
             dialog->findChild<QRadioButton*>(QStringLiteral("radioEndereco"))->click();
         }),
         Type(QStringLiteral("192.168.004.001"), QStringLiteral("edtEnderecoIP")),
         Type(QStringLiteral("49152"), QStringLiteral("edtPorta")),
         Type(QStringLiteral("7"), QStringLiteral("edtEndereco")), Press(QStringLiteral("btnApply"))});
    Open(CConnectionEditorSession::kMediumTcpPage);
    EXPECT_TRUE(answer->Finished());
    // The record passed on carries 255 and not the typed 7, because the medium is TCP.
    EXPECT_EQ(tcpApplied, QStringList{"255"});
    EXPECT_FALSE(QFileInfo::exists(m_tcp));
    // A single address is only passed to the callback: no file, no change of the connection in
    // use, no flag.
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().IpUrl, before.IpUrl);
    EXPECT_FALSE(m_session.newConnectionFlag);
}

TEST_F(TFrameNewConnectionTest, APortPathIsTypedAndCheckedBeforeTheNetworkIsSaved)
{
    // The port a simulated device or a by-id link offers is not in the enumerated list: it is typed.
    const auto typePort = [](const QString& text) {
        return Inspect([text](QWidget* dialog) {
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cbPorta"));
            ASSERT_NE(combo, nullptr);
            // A combo box has a line edit only if it is editable.
            ASSERT_NE(combo->lineEdit(), nullptr) << "the port box takes no typing";
            QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
            // Selects the port already shown, so the keys replace it and are not added to it.
            QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier); // over the listed port
            QTest::keyClicks(combo->lineEdit(), text);
        });
    };
    QString focused;
    // COM3 is refused at the first Apply and the notice is answered by the other script. The steps
    // then go on in the same editor, where a proper path is typed and applied.
    const auto editor = AnswerNextDialog(
        {Type(QStringLiteral("Bench"), QStringLiteral("edtConnectionName")), typePort(QStringLiteral("COM3")),
         Press(QStringLiteral("btnApply")), Inspect([&focused](QWidget* dialog) {
             auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("cbPorta"));
             // Asks the window for its own focus widget, which is known even if the window is not
             // the active one.
             const QWidget* widget = dialog->window()->focusWidget();
             // In an editable combo box the focus may be on the inner line edit, so both the box
             // and its children count.
             focused = widget != nullptr && (widget == combo || combo->isAncestorOf(widget))
                           ? QStringLiteral("cbPorta")
                           : (widget != nullptr ? widget->objectName() : QString());
         }),
         typePort(QStringLiteral("/dev/pts/7")), Press(QStringLiteral("btnApply"))});
    QString message;
    const auto notice = AnswerNextDialog({Inspect([&message](QWidget* dialog) {
                                              // The notice shows its text in a plain text field,
                                              // so the message is gathered from there.
                                              for (const auto* text : dialog->findChildren<QPlainTextEdit*>()) {
                                                  message += text->toPlainText();
                                              }
                                          }),
                                          Press(QStringLiteral("ButtonPositive"))});
    Open();
    EXPECT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notice->Finished());
    EXPECT_TRUE(message.contains(QStringLiteral("\"COM3\" is not the path of a serial port")))
        << message.toStdString();
    EXPECT_EQ(focused, QStringLiteral("cbPorta"));
    // A single entry: the first Apply, with COM3, passed nothing on.
    EXPECT_EQ(m_applied, QStringList{"Bench"});
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Bench"), QStringLiteral("COM")), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().Port, QByteArray("/dev/pts/7"));
}

namespace {
// One row for each pair of language and medium. The name becomes part of the test's name.
struct TEditorLookCase
{
    const char* name;
    int language;
    int medium;
};

// GoogleTest finds this function by the parameter's type and prints the row's name instead of its
// raw bytes.
void PrintTo(const TEditorLookCase& row, std::ostream* out) { *out << row.name; }

// Four languages times two media, because texts differ in length and the media show different
// panels.
const TEditorLookCase kEditorLookCases[] = {
    {"PortugueseRs485", 0, CNetworkEditor::kMediumRs485}, {"PortugueseTcp", 0, CNetworkEditor::kMediumTcp},
    {"EnglishRs485", 1, CNetworkEditor::kMediumRs485},    {"EnglishTcp", 1, CNetworkEditor::kMediumTcp},
    {"SpanishRs485", 2, CNetworkEditor::kMediumRs485},    {"SpanishTcp", 2, CNetworkEditor::kMediumTcp},
    {"FrenchRs485", 3, CNetworkEditor::kMediumRs485},     {"FrenchTcp", 3, CNetworkEditor::kMediumTcp},
};

// The editor as the pop-up host shows it: at its own size, under the program's style sheet and font.
class TFrameNewConnectionLookTest : public ::testing::TestWithParam<TEditorLookCase>
{
protected:
    // Unlike the other fixture, the language comes from the row. It has to be set before a test
    // builds the editor, which takes its texts then.
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(GetParam().language);
    }
    void TearDown() override { CConfigurationController::ResetState(); }

    // Uses EXPECT because ASSERT is not possible in a function that returns a value. The result
    // may thus be null, and a caller has to check it before use.
    template <class T> T* Child(const QWidget& editor, const char* name)
    {
        T* child = editor.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Positions are relative to a parent. Mapping them to the editor makes widgets in different
    // panels comparable.
    static int Top(const QWidget* widget, const QWidget& editor) { return widget->mapTo(&editor, QPoint()).y(); }

    // Holds the style sheet and font for the length of the test. As a member it exists before the
    // test body builds the editor.
    TestSupport::ProgramLook m_look;
};
} // namespace

TEST_P(TFrameNewConnectionLookTest, TypeChoicesShowTheirWholeTextsAndBothColumnsStartLevel)
{
    // Without the program's font and style the measured widths would say nothing about the real
    // editor.
    ASSERT_TRUE(m_look.Loaded());
    TFrameNewConnection editor(nullptr, GetParam().medium, {QStringLiteral("All")}, {}, {},
                               {QStringLiteral("/dev/ttyUSB0")});
    editor.resize(editor.size()); // the host takes the editor's own size
    editor.show();
    // Sizes and positions are final only after the window was shown and its events were handled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QCoreApplication::processEvents();

    for (const char* name : {"radioEndereco", "radioScan"}) {
        const auto* radio = Child<QRadioButton>(editor, name);
        ASSERT_NE(radio, nullptr);
        const int textWidth = radio->fontMetrics().horizontalAdvance(radio->text());
        // The size hint covers the button's mark, the spacing and the text, so a narrower button
        // would cut its text.
        EXPECT_GE(radio->width(), radio->sizeHint().width()) << name << " " << radio->text().toStdString();
        EXPECT_GT(radio->width(), textWidth) << name;
        // Its field beside it does not cover it.
        const QRect onEditor(radio->mapTo(&editor, QPoint()), radio->size());
        // Both buttons are checked against both panels, four pairs in all, since a long text could
        // also reach into the other row.
        for (const char* field : {"edtEndereco", "edtScanMin"}) {
            const auto* edit = Child<QLineEdit>(editor, field);
            // The panel that holds the field is compared, not the field, as the whole panel would
            // cover the button. Both rectangles are in the editor's coordinates.
            const QRect panel(edit->parentWidget()->mapTo(&editor, QPoint()), edit->parentWidget()->size());
            EXPECT_FALSE(onEditor.intersects(panel)) << name << " under the panel of " << field;
        }
    }
    // Everything lies inside the editor.
    for (const QWidget* child : editor.findChildren<QWidget*>()) {
        // Only direct children, because geometry() is relative to the parent. Hidden ones, such as
        // the page of the other medium, do not count.
        if (child->isVisibleTo(&editor) && child->parentWidget() == &editor) {
            EXPECT_TRUE(editor.rect().contains(child->geometry())) << child->objectName().toStdString();
        }
    }
    // The parameters of the medium start level with the type choice on the left.
    const char* parameters =
        GetParam().medium == CNetworkEditor::kMediumRs485 ? "pnlRS485Connection" : "pnlTCPConnection";
    const auto* right = Child<QWidget>(editor, parameters);
    const auto* left = Child<QWidget>(editor, "pnlConnectionType");
    ASSERT_TRUE(right != nullptr && left != nullptr);
    // The first label directly inside the panel is taken as its caption. value(0) gives null for
    // an empty list, which the ASSERT below catches.
    const auto* rightCaption = right->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).value(0);
    const auto* leftCaption = left->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).value(0);
    ASSERT_TRUE(rightCaption != nullptr && leftCaption != nullptr);
    // (A caption stretched over the room its page has spare draws its text lower.)
    EXPECT_EQ(Top(rightCaption, editor), Top(leftCaption, editor));
    // An equal top is not enough: in a taller label the text is centred lower, so the heights must
    // match as well.
    EXPECT_EQ(rightCaption->height(), leftCaption->height());
}

TEST_P(TFrameNewConnectionLookTest, OnlyTheFieldsOfTheChosenTypeTakeTheCursor)
{
    TFrameNewConnection editor(nullptr, GetParam().medium, {QStringLiteral("All")}, {}, {},
                               {QStringLiteral("/dev/ttyUSB0")});
    editor.show();
    // Keyboard focus needs an active window, which a bare show() does not promise.
    QApplication::setActiveWindow(&editor);
    QCoreApplication::processEvents();
    auto* single = Child<QLineEdit>(editor, "edtEndereco");
    auto* first = Child<QLineEdit>(editor, "edtScanMin");
    auto* last = Child<QLineEdit>(editor, "edtScanMax");
    ASSERT_TRUE(single != nullptr && first != nullptr && last != nullptr);

    // The editor opens on a range: the single address takes no cursor.
    EXPECT_FALSE(single->isEnabled());
    // A disabled field must not be the one that holds the focus at opening.
    EXPECT_NE(editor.focusWidget(), single);
    EXPECT_TRUE(first->isEnabled() && last->isEnabled());

    // A real click, so the change runs through the same signals as for a user.
    QTest::mouseClick(Child<QRadioButton>(editor, "radioEndereco"), Qt::LeftButton);
    EXPECT_TRUE(single->isEnabled());
    EXPECT_FALSE(first->isEnabled() || last->isEnabled());

    // Switching back must restore the first state, so the fields follow the choice in both
    // directions.
    QTest::mouseClick(Child<QRadioButton>(editor, "radioScan"), Qt::LeftButton);
    EXPECT_FALSE(single->isEnabled());
    EXPECT_TRUE(first->isEnabled() && last->isEnabled());
}

// Runs both tests of the fixture for each of the 8 rows and names them after the row.
INSTANTIATE_TEST_SUITE_P(Languages, TFrameNewConnectionLookTest, ::testing::ValuesIn(kEditorLookCases),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
// One attempt to give a network a name that differs from a saved one at most by case.
struct TNameCaseCase
{
    const char* name;
    int picked; // the saved network loaded before typing, 0 for a new network
    const char* typed;
    const char* takenBy; // the saved network the name clashes with; nullptr: the name is taken
};

void PrintTo(const TNameCaseCase& row, std::ostream* out) { *out << row.name; }

// The saved networks are One at index 1 and Two at index 2. The first two rows clash with One. In
// the third, One itself is renamed to ONE, which must be allowed, because a network does not clash
// with its own old name.
const TNameCaseCase kNameCaseCases[] = {
    {"NewNetworkNamedLikeASavedOne", 0, "ONE", "One"},
    {"SavedNetworkRenamedLikeAnother", 2, "one", "One"},
    {"SavedNetworkRenamedInItsOwnOtherCase", 1, "ONE", nullptr},
};

// Joins the session fixture with a parameter, so SetUp, TearDown and the step helpers are the same
// as above.
class TFrameNewConnectionNameCaseTest : public TFrameNewConnectionTest,
                                        public ::testing::WithParamInterface<TNameCaseCase>
{
};
} // namespace

// The networks file keeps a network in the section of its name and does not tell names apart by case.
TEST_P(TFrameNewConnectionNameCaseTest, ANameOnlyCaseTellsFromAnotherSavedNetworkIsRefusedAndTold)
{
    const TNameCaseCase& row = GetParam();
    DeviceRS485 one;
    one.ConnectionName = QStringLiteral("One");
    one.COM = QStringLiteral("/dev/ttyUSB12");
    one.ModbusAddress = QStringLiteral("2-9");
    one.Baudrate = QStringLiteral("7");
    one.Parity = QStringLiteral("2");
    one.StopBits = QStringLiteral("1");
    one.ConnectionType = QStringLiteral("1");
    one.Timeout = QStringLiteral("900");
    DeviceRS485 two = one;
    two.ConnectionName = QStringLiteral("Two");
    // Differs from One, so the last checks can tell the two networks apart.
    two.ModbusAddress = QStringLiteral("30-40");
    ASSERT_EQ(CFilesController::SaveRS485Connection({}, m_rs485, one), 0);
    ASSERT_EQ(CFilesController::SaveRS485Connection({}, m_rs485, two), 0);
    QFile file(m_rs485);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte by byte later, which also shows a rewrite that changed nothing but the order.
    const QByteArray before = file.readAll();
    // Closed here, since the same object is opened again after the editor has run.
    file.close();

    QString focused;
    std::vector<TestSupport::DialogStep> editorSteps;
    // Row value 0 needs no pick, because the editor opens on a new network.
    if (row.picked > 0) {
        editorSteps.push_back(Pick("cbConnection", row.picked));
    }
    editorSteps.push_back(Type(QString::fromLatin1(row.typed), QStringLiteral("edtConnectionName")));
    // A listed port, so the name is the only thing that can be refused.
    editorSteps.push_back(Pick("cbPorta", 1));
    editorSteps.push_back(Press(QStringLiteral("btnApply")));
    // This step and the cancel are reached only if the name was refused; after a successful Apply
    // they stay unused and TearDown drops them.
    editorSteps.push_back(Inspect([&focused](QWidget* dialog) {
        if (const QWidget* widget = dialog->window()->focusWidget()) {
            focused = widget->objectName();
        }
    }));
    editorSteps.push_back(Press(QStringLiteral("btnCancel")));
    const auto editor = AnswerNextDialog(editorSteps);
    QString message;
    // Queued in all rows. In the accepted row no notice may come up, so this script must stay
    // unfinished.
    const auto notice =
        AnswerNextDialog({TestSupport::ReadMessage(&message), Press(QStringLiteral("ButtonPositive"))});
    Open();
    if (row.takenBy != nullptr) {
        EXPECT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(notice->Finished());
        // Both names are in the message as written, the typed one and the saved one, for example
        // ONE and One.
        EXPECT_EQ(message,
                  QStringLiteral("The name \"%1\" cannot be used: the saved network \"%2\" has the same "
                                 "name apart from upper and lower case, and saving would replace it. "
                                 "Choose another name.")
                      .arg(QString::fromLatin1(row.typed), QString::fromLatin1(row.takenBy)))
            << message.toStdString();
        EXPECT_EQ(focused, QStringLiteral("edtConnectionName"));
        EXPECT_TRUE(m_applied.isEmpty());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "both saved networks stay as they were";
    } else {
        EXPECT_FALSE(notice->Finished());
        EXPECT_EQ(m_applied, QStringList{QString::fromLatin1(row.typed)});
        // A rename by case alone moves the section to the end like any rename, and no section One
        // is left beside ONE.
        EXPECT_EQ(IniFile(m_rs485).ReadSections(), (QStringList{"Two", QString::fromLatin1(row.typed)}));
        EXPECT_EQ(Value(m_rs485, QStringLiteral("Two"), QStringLiteral("ModbusAddress")),
                  QStringLiteral("30-40"));
        EXPECT_EQ(Value(m_rs485, QString::fromLatin1(row.typed), QStringLiteral("ModbusAddress")),
                  QStringLiteral("2-9"));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, TFrameNewConnectionNameCaseTest, ::testing::ValuesIn(kNameCaseCases),
                         [](const ::testing::TestParamInfo<TNameCaseCase>& info) { return info.param.name; });

namespace {
// One change to the networks file that is made to fail on writing.
struct TRefusedFileCase
{
    const char* name;
    bool remove;       // Remove the saved network; else Apply it under the typed name
    const char* typed; // the name typed before Apply
    // Still holds %1, which the test fills with the reason of the failure.
    const char* told;  // what the notice names
};

void PrintTo(const TRefusedFileCase& row, std::ostream* out) { *out << row.name; }

// Covers removing, saving in place and saving under a new name, as each of them writes the file in
// its own way. Remove types no name, hence the null.
const TRefusedFileCase kRefusedFileCases[] = {
    {"Remove", true, nullptr, "The network \"Plant net\" could not be deleted: %1."},
    {"EditUnderItsName", false, "Plant net", "The network \"Plant net\" could not be saved: %1."},
    {"Rename", false, "Plant 2", "The network \"Plant 2\" could not be saved: %1."},
};

class TFrameNewConnectionRefusedFileTest : public TFrameNewConnectionTest,
                                           public ::testing::WithParamInterface<TRefusedFileCase>
{
};
} // namespace

TEST_P(TFrameNewConnectionRefusedFileTest, AChangeTheNetworksFileRefusesIsToldWithItsReasonAndChangesNothing)
{
    const TRefusedFileCase& row = GetParam();
    DeviceTCP plant;
    plant.ConnectionName = QStringLiteral("Plant net");
    plant.Protocol = QStringLiteral("0");
    plant.IpUrl = QStringLiteral("10.0.0.7");
    plant.Port = QStringLiteral("502");
    plant.ModbusAddress = QStringLiteral("1-5");
    plant.ConnectionType = QStringLiteral("1");
    plant.Timeout = QStringLiteral("1000");
    // A second network, so a loss of sections other than the edited one would show too.
    DeviceTCP yard = plant;
    yard.ConnectionName = QStringLiteral("Yard net");
    ASSERT_EQ(CFilesController::SaveTCPConnection({}, m_tcp, plant), 0);
    ASSERT_EQ(CFilesController::SaveTCPConnection({}, m_tcp, yard), 0);
    // Gives an empty array if the file cannot be opened, which then differs from the content saved
    // before.
    const auto read = [this] {
        QFile file(m_tcp);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = read();
    QStringList tcpApplied;
    m_session.tcpApplied = [&tcpApplied](const DeviceTCP& record) { tcpApplied << record.ConnectionName; };

    QStringList listed;
    // All rows work on index 1, the saved Plant net.
    std::vector<TestSupport::DialogStep> steps = {Pick("cbConnection", 1)};
    if (row.remove) {
        steps.push_back(Press(QStringLiteral("btnRemove")));
    } else {
        steps.push_back(Type(QString::fromLatin1(row.typed), QStringLiteral("edtConnectionName")));
        steps.push_back(Press(QStringLiteral("btnApply")));
    }
    // Read after the failed change, while the editor is still open.
    steps.push_back(Inspect([&listed](QWidget* dialog) { listed = Entries(dialog, "cbConnection"); }));
    steps.push_back(Press(QStringLiteral("btnCancel")));
    const auto editor = AnswerNextDialog(steps);
    // Removal asks first. This answer must be queued before the one for the notice, because the
    // question appears before the failure.
    if (row.remove) {
        (void)AnswerNextDialog({Press(QStringLiteral("ButtonPositive"))});
    }
    QString message;
    const auto notice =
        AnswerNextDialog({TestSupport::ReadMessage(&message), Press(QStringLiteral("ButtonPositive"))});
    {
        // The limit lives only in this block. The networks above were saved without it, and the
        // checks below run after it has ended.
        const TestSupport::FileSizeLimit full(1);
        Open(CConnectionEditorSession::kMediumTcpPage);
    }
    EXPECT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notice->Finished()) << "nobody was told";
    // The reason comes from the same function the program uses, so the check does not depend on
    // the wording for EFBIG.
    EXPECT_EQ(message, QString::fromLatin1(row.told).arg(FileWriter::ReasonOf(EFBIG)))
        << message.toStdString();
    // A refused write must leave the old bytes in place, neither cut short nor empty.
    EXPECT_EQ(read(), before);
    EXPECT_EQ(listed, (QStringList{"New network", "Plant net", "Yard net"}))
        << "the editor lists what the file holds";
    // A change that was not saved must not be applied either.
    EXPECT_TRUE(tcpApplied.isEmpty());
}

// One run for each way of changing the file, named after the row.
INSTANTIATE_TEST_SUITE_P(Changes, TFrameNewConnectionRefusedFileTest, ::testing::ValuesIn(kRefusedFileCases),
                         [](const ::testing::TestParamInfo<TRefusedFileCase>& info) {
                             return info.param.name;
                         });

TEST_F(TFrameNewConnectionTest, ANameTheFileCannotHoldIsToldWhyAndTheEditorStaysOpen)
{
    QString message;
    bool open = false;
    // The port is valid, so only the bracket in the name stands in the way. The last two steps
    // need an editor that is still open after the notice.
    const auto editor = AnswerNextDialog({Type(QStringLiteral("Line]A"), QStringLiteral("edtConnectionName")),
                                          Pick("cbPorta", 1), Press(QStringLiteral("btnApply")),
                                          Inspect([&open](QWidget* dialog) { open = dialog->isVisible(); }),
                                          Press(QStringLiteral("btnCancel"))});
    const auto notice =
        AnswerNextDialog({TestSupport::ReadMessage(&message), Press(QStringLiteral("ButtonPositive"))});
    Open();
    EXPECT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(open);
    // The text names the character and not only the network, so the user knows what to change.
    EXPECT_EQ(message,
              QStringLiteral("The network \"Line]A\" could not be saved: the character \"]\" cannot be "
                             "part of a network's name."))
        << message.toStdString();
    // The name is refused before the file is created.
    EXPECT_FALSE(QFileInfo::exists(m_rs485));
    EXPECT_TRUE(m_applied.isEmpty());
}

TEST_F(TFrameNewConnectionTest, ASavedNetworkLongerThanTheFieldsTakeIsAppliedWhole)
{
    // Written by hand or by an older release: more than the fields let the user type.
    DeviceTCP hall;
    // Name and address are both long, so a field that cuts its text would change the section as
    // well as the value.
    hall.ConnectionName = QStringLiteral("Compressor hall west line 2");
    hall.Protocol = QStringLiteral("1");
    hall.IpUrl = QStringLiteral("plc-gateway.compressor-hall.west.plant.example.internal");
    hall.Port = QStringLiteral("502");
    hall.ModbusAddress = QStringLiteral("1-5");
    hall.ConnectionType = QStringLiteral("1");
    hall.Timeout = QStringLiteral("1000");
    ASSERT_EQ(CFilesController::SaveTCPConnection({}, m_tcp, hall), 0);
    QStringList tcpApplied;
    m_session.tcpApplied = [&tcpApplied](const DeviceTCP& record) { tcpApplied << record.IpUrl; };
    // Nothing is typed between loading and applying, so each difference in the file would come
    // from the editor itself.
    const auto editor = AnswerNextDialog({Pick("cbConnection", 1), Press(QStringLiteral("btnApply"))});
    Open(CConnectionEditorSession::kMediumTcpPage);
    EXPECT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();
    // A single section with the full name: a shortened name would have moved the network to
    // another section.
    EXPECT_EQ(IniFile(m_tcp).ReadSections(), QStringList{hall.ConnectionName});
    EXPECT_EQ(Value(m_tcp, hall.ConnectionName, QStringLiteral("ConnectionName")), hall.ConnectionName);
    EXPECT_EQ(Value(m_tcp, hall.ConnectionName, QStringLiteral("IP/URL")), hall.IpUrl);
    EXPECT_EQ(tcpApplied, QStringList{hall.IpUrl});
}

// A saved network keeps a group that was removed or renamed since (the groups do not rewrite the
// networks file): loading it shows no group, not the one shown before, and an edit keeps its group
// unless the user picks one.
TEST_F(TFrameNewConnectionTest, ASavedNetworkOfAGroupNoLongerListedShowsNoGroupAndKeepsItsOwn)
{
    DeviceRS485 inLab;
    inLab.ConnectionName = QStringLiteral("Lab line");
    inLab.COM = QStringLiteral("/dev/ttyUSB0");
    inLab.ModbusAddress = QStringLiteral("1-4");
    inLab.Baudrate = QStringLiteral("4");
    inLab.Parity = QStringLiteral("0");
    inLab.StopBits = QStringLiteral("0");
    inLab.Group = QStringLiteral("Lab");
    inLab.ConnectionType = QStringLiteral("1");
    inLab.Timeout = QStringLiteral("900");
    // Copies of the first network with a group, Old hall, that is not among the session's groups.
    DeviceRS485 inOldHall = inLab;
    inOldHall.ConnectionName = QStringLiteral("Hall line");
    inOldHall.Group = QStringLiteral("Old hall");
    DeviceRS485 regrouped = inOldHall;
    regrouped.ConnectionName = QStringLiteral("Yard line");
    for (const DeviceRS485& network : {inLab, inOldHall, regrouped}) {
        ASSERT_EQ(CFilesController::SaveRS485Connection({}, m_rs485, network), 0);
    }
    // Makes a step that copies the shown group into the given string, which must outlive the call
    // to Open.
    const auto shownGroup = [](QString* shown) {
        return Inspect([shown](QWidget* dialog) {
            *shown = dialog->findChild<QComboBox*>(QStringLiteral("cbGrupo"))->currentText();
        });
    };
    QString labShown;
    QString hallShown;
    // Lab line is loaded first on purpose: if loading Hall line left the group box alone, it would
    // still show Lab.
    const auto editor =
        AnswerNextDialog({Pick("cbConnection", 1), shownGroup(&labShown), Pick("cbConnection", 2),
                          shownGroup(&hallShown), Press(QStringLiteral("btnApply"))});
    Open();
    EXPECT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(labShown, QStringLiteral("Lab"));
    EXPECT_EQ(hallShown, QStringLiteral("No group"));
    // The box shows no group, yet the stored text is kept, because the user picked nothing.
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Hall line"), QStringLiteral("Group")),
              QStringLiteral("Old hall"));

    // Picking a group is the user's choice.
    const auto picked =
        AnswerNextDialog({Pick("cbConnection", 2), Pick("cbGrupo", 1),
                          Press(QStringLiteral("btnApply"))}); // the edit moved Hall line last
    Open();
    EXPECT_TRUE(picked->Finished()) << picked->Errors().join(QLatin1Char('\n')).toStdString();
    // An explicit choice replaces the kept text Old hall.
    EXPECT_EQ(Value(m_rs485, QStringLiteral("Yard line"), QStringLiteral("Group")), QStringLiteral("Plant"));
}
