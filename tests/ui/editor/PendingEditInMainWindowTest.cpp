// A value typed into a row and not left yet (no Enter, the focus still in the field) counts for every
// action of the main window on the configuration screen: leaving asks to save or send it, the send
// writes it, the file holds it, the report shows it, and a page, tab or batch works with it. A value
// out of limits stops the action with its message. The device is the shipped KC480 served by the
// simulated device over loopback TCP.
#include <functional>

#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "SimulatedLine.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "services/CTranslationController.h"
#include "session/CConfigurationFileReader.h"
#include "session/CToolBarLayout.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/CBasicRows.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/TFrameBasicConfiguration.h"
#include "ui/pages/TFrameEdit.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameScreenPager.h"

using namespace ConfigurationTest;
using namespace TestSupport;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
// A dialog that should not come is looked for this long after its action returned.
constexpr int kUnexpectedDialogMs = 10000;
const QString kBasicRegister = QStringLiteral("HR_SP");
const QString kListRegister = QStringLiteral("HR_FILTER");

enum class TField
{
    Basic, ///< the Basic page's edit row
    List,  ///< a list page's register row
};

enum class TAction
{
    Home,
    Back,
    Send,
    Save,
    Report,
    PageSwitch,
    TabSwitch,
    Batch,
    CloseWindow,
};

struct TPendingCase
{
    const char* name;
    TField field;
    TAction action;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TPendingCase& row, std::ostream* os) { *os << row.name; }

/// Keeps a field from hearing that it lost the focus. An overlay or a dialog that takes the focus would
/// make the field report its value by itself (the offscreen platform moves the focus at once); with
/// this on the field, only the screen's own commit can take the typed value.
class TFocusKeeper : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::FocusOut || QObject::eventFilter(watched, event);
    }
};

class PendingEditInMainWindowTest : public DeviceWindowFixture
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        CConfigurationController::SetDirectory(m_folder.path());
        m_kc480 = CatalogueDevice(QStringLiteral("KC480"));
        ASSERT_TRUE(m_kc480);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        DescriptionDevice::TServedDevice served;
        QString error;
        ASSERT_TRUE(DescriptionDevice::Build(*m_kc480, options, &served, &error)) << error.toStdString();
        DescriptionDevice::Serve(m_simulator, served);
        m_link = SimLink::Start(m_simulator, SimLink::Medium::ModbusTcp, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    /// The main window on the KC480 read from the served device; null on failure (reported).
    TFrameConfigurationScreen* OpenKc480()
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !UseDevice(QStringLiteral("KC480"))) {
            ADD_FAILURE() << "the KC480 description was not loaded";
            return nullptr;
        }
        // The window's start-up loaded its own preferences: the line and the work folder again.
        UseLine(*m_link, SimLink::Medium::ModbusTcp);
        CConfigurationController::SetDirectory(m_folder.path());
        CConfigurationController::SetAutoSave(0);
        EXPECT_EQ(CC::ReadRegisterList(AllRegisters(*m_kc480), 0, 65535, false), CC::kResultOk);
        m_form->SetCurrentDeviceCopy(*m_kc480);
        m_form->ShowConfigurationScreen(false, false, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr || !QTest::qWaitFor(
                                     [screen] { return screen->AreListPagesBuilt() && screen->IsBasicPageBuilt(); },
                                     kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        m_simulator.ClearRequests();
        return screen;
    }

    /// The Basic page's edit of the register, its page shown.
    static QLineEdit* ShowBasicEdit(TFrameConfigurationScreen& screen, const QString& id)
    {
        screen.SelectConfigPage(TFrameConfigurationScreen::kBasicPage);
        for (int i = 0;; ++i) {
            auto* row = screen.BasicPage()->findChild<QFrame*>(QStringLiteral("Frame_Basic_%1").arg(i));
            if (row == nullptr) {
                return nullptr;
            }
            if (auto* edit = qobject_cast<TFrameEdit*>(row); edit && edit->Row()->GetUniqueIdentifier() == id) {
                return edit->edtValue;
            }
        }
    }

    /// The register row's value edit on the list page that shows it, that page shown.
    static QLineEdit* ShowListEdit(TFrameConfigurationScreen& screen, const QString& id)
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
                        return page->Row(i)->edtValue;
                    }
                }
            }
        }
        return nullptr;
    }

    /// Types the text into the field as a user does, and stays in it: no Enter, no other field.
    void TypeAndStay(TFrameConfigurationScreen& screen, TField field, const QString& text)
    {
        m_id = field == TField::Basic ? kBasicRegister : kListRegister;
        m_edit = field == TField::Basic ? ShowBasicEdit(screen, m_id) : ShowListEdit(screen, m_id);
        ASSERT_TRUE(m_edit) << "no edit row for " << m_id.toStdString();
        m_edit->setFocus();
        m_edit->selectAll();
        QTest::keyClicks(m_edit, text);
        ASSERT_EQ(m_edit->text(), text);
        ASSERT_EQ(m_edit->window()->focusWidget(), m_edit.data());
        m_edit->installEventFilter(&m_focusKeeper);
        m_typed = field == TField::Basic ? CBasicRows::TypedValue(m_id, text).value_or(RL::NoValue)
                                         : CEditApplication::ValueOfNumberText(m_id, text);
        m_kept = RL::GetValue(m_id);
        ASSERT_NE(m_typed, m_kept);
        ASSERT_FALSE(screen.GetValuesChanged());
    }

    /// Runs the action as the user starts it (the dialogs it opens are answered by the caller).
    void Run(TFrameConfigurationScreen& screen, TAction action)
    {
        switch (action) {
        case TAction::Home:
            m_form->btnHomeClick();
            break;
        case TAction::Back:
            m_form->btnBackClick();
            break;
        case TAction::Send:
            m_form->btnSendDeviceClick();
            break;
        case TAction::Save:
            m_form->btnSaveFileClick();
            break;
        case TAction::Report:
            m_form->btnConfigReportClick();
            break;
        case TAction::PageSwitch:
            m_pageBefore = screen.CurrentConfigPage();
            QTest::mouseClick(m_pageBefore == TFrameConfigurationScreen::kCyclesPage ? screen.ResourcesConfiguration
                                                                                     : screen.CyclesConfiguration,
                              Qt::LeftButton);
            break;
        case TAction::TabSwitch:
            m_tabBefore = screen.tabPagerButtons->currentIndex();
            m_listPageBefore = screen.CurrentListPage();
            for (int k = 0; k < screen.tabPagerButtons->count(); ++k) {
                if (k != m_tabBefore && screen.tabPagerButtons->isTabVisible(k)) {
                    m_tabTo = k;
                    ClickTab(screen, k);
                    break;
                }
            }
            break;
        case TAction::Batch:
            m_form->btnSendBatchClick();
            break;
        case TAction::CloseWindow:
            m_closed = m_form->close();
            break;
        }
    }

    /// A click on a tab of the strip, as the user gives it.
    static void ClickTab(TFrameConfigurationScreen& screen, int tab)
    {
        QTest::mouseClick(screen.tabPagerButtons, Qt::LeftButton, {},
                          screen.tabPagerButtons->tabRect(tab).center());
    }

    /// The words written to the device outside the session register, by address.
    QMap<int, int> WrittenInSession() const
    {
        QMap<int, int> words;
        const int openSession = AddressOf(QStringLiteral("HR_OPEN_SESSION"));
        for (const SimWrite& write : m_simulator.Writes()) {
            if (write.address == openSession || write.function == 71) {
                continue;
            }
            for (int i = 0; i < write.values.size(); ++i) {
                words.insert(write.address + i, write.values.at(i));
            }
        }
        return words;
    }

    std::shared_ptr<Device> m_kc480;
    QString m_id;
    QPointer<QLineEdit> m_edit;
    int64_t m_typed = 0;
    int64_t m_kept = 0;
    int m_pageBefore = -1;
    int m_tabBefore = -1;
    int m_tabTo = -1;
    TFrameListConfiguration* m_listPageBefore = nullptr;
    bool m_closed = false;
    TFocusKeeper m_focusKeeper;
};

// Every action on the list row; the Basic row (its own way of reporting) with the actions that leave,
// write or switch away from it.
const TPendingCase kPendingCases[] = {
    {"ListHome", TField::List, TAction::Home},
    {"ListBack", TField::List, TAction::Back},
    {"ListSend", TField::List, TAction::Send},
    {"ListSave", TField::List, TAction::Save},
    {"ListReport", TField::List, TAction::Report},
    {"ListPageSwitch", TField::List, TAction::PageSwitch},
    {"ListTabSwitch", TField::List, TAction::TabSwitch},
    {"ListBatch", TField::List, TAction::Batch},
    {"ListCloseWindow", TField::List, TAction::CloseWindow},
    {"BasicHome", TField::Basic, TAction::Home},
    {"BasicSend", TField::Basic, TAction::Send},
    {"BasicSave", TField::Basic, TAction::Save},
    {"BasicReport", TField::Basic, TAction::Report},
    {"BasicPageSwitch", TField::Basic, TAction::PageSwitch},
    {"BasicCloseWindow", TField::Basic, TAction::CloseWindow},
};

class PendingEditTakenTest : public PendingEditInMainWindowTest,
                             public ::testing::WithParamInterface<TPendingCase>
{
};

class PendingEditRefusedTest : public PendingEditInMainWindowTest,
                               public ::testing::WithParamInterface<TPendingCase>
{
};

std::string CaseName(const ::testing::TestParamInfo<TPendingCase>& info) { return info.param.name; }
} // namespace

TEST_P(PendingEditTakenTest, TheActionWorksWithTheTypedValue)
{
    const TPendingCase& row = GetParam();
    TFrameConfigurationScreen* screen = OpenKc480();
    ASSERT_NE(screen, nullptr);
    TypeAndStay(*screen, row.field, row.field == TField::Basic ? QStringLiteral("310") : QStringLiteral("7"));
    ASSERT_TRUE(RL::IsWithinLimits(m_id, m_typed));
    const QString path = m_folder.filePath(QStringLiteral("typed.orvc"));
    QString asked;
    int64_t cachedOnShow = RL::NoValue;
    std::shared_ptr<const DialogAnswer> answered;
    switch (row.action) {
    case TAction::Home:
    case TAction::Back:
        // Closed by its close box: the user stays with the change.
        answered = AnswerNextDialog({Inspect([&](QWidget* dialog) { asked = dialog->objectName(); }), CloseWindow()});
        break;
    case TAction::CloseWindow:
        (void)AnswerNextDialog({Press(QStringLiteral("ButtonPositive"))});
        answered = AnswerNextDialog(
            {Inspect([&](QWidget* dialog) { asked = dialog->objectName(); }), Press(QStringLiteral("btnExit"))});
        break;
    case TAction::Send:
        answered = AnswerNextDialog(
            {Inspect([&](QWidget* dialog) { asked = MessageOf(dialog); }), Press(QStringLiteral("ButtonPositive"))});
        break;
    case TAction::Save:
        (void)AnswerNextDialog({Type(path, QStringLiteral("fileNameEdit")), Accept()});
        answered = AnswerNextDialog({Press(QStringLiteral("ButtonPositive"))});
        break;
    case TAction::Report:
    case TAction::Batch:
        // Both read the cache while they are on show.
        answered = AnswerNextDialog({Inspect([&](QWidget* dialog) {
                                         asked = dialog->objectName();
                                         cachedOnShow = RL::GetValue(m_id);
                                     }),
                                     Reject()});
        break;
    case TAction::PageSwitch:
    case TAction::TabSwitch:
        break;
    }
    const QPointer<TFrameConfigurationScreen> watched(screen);
    Run(*screen, row.action);
    if (answered) {
        EXPECT_TRUE(answered->Finished());
    }
    EXPECT_EQ(RL::GetValue(m_id), m_typed) << "the typed value reached the cache";

    switch (row.action) {
    case TAction::Home:
    case TAction::Back:
        EXPECT_EQ(asked, QStringLiteral("TFSaveOrSend"));
        ASSERT_TRUE(watched);
        ASSERT_EQ(m_form->ConfigurationScreen(), screen);
        EXPECT_TRUE(screen->GetValuesChanged());
        break;
    case TAction::CloseWindow:
        EXPECT_TRUE(m_closed);
        EXPECT_EQ(asked, QStringLiteral("TFSaveOrSend"));
        break;
    case TAction::Send:
        EXPECT_EQ(asked, CTranslationController::GetText(229));
        EXPECT_EQ(WrittenInSession(), (QMap<int, int>{{AddressOf(m_id), static_cast<int>(m_typed)}}));
        EXPECT_TRUE(screen->GetWrittenToDevice());
        break;
    case TAction::Save:
        ASSERT_TRUE(QFile::exists(path));
        RL::ClearValues();
        ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(path, Catalogue(), nullptr, nullptr),
                  CConfigurationFileReader::kReadOk);
        EXPECT_EQ(RL::GetValue(m_id), m_typed) << "the file holds the typed value";
        break;
    case TAction::Report:
        EXPECT_EQ(asked, QStringLiteral("ConfigReportPreview"));
        EXPECT_EQ(cachedOnShow, m_typed);
        break;
    case TAction::Batch:
        EXPECT_EQ(asked, QStringLiteral("TFormAux"));
        EXPECT_EQ(cachedOnShow, m_typed);
        break;
    case TAction::PageSwitch:
        EXPECT_NE(screen->CurrentConfigPage(), m_pageBefore);
        EXPECT_TRUE(screen->GetValuesChanged());
        break;
    case TAction::TabSwitch: {
        EXPECT_NE(screen->CurrentListPage(), m_listPageBefore);
        EXPECT_TRUE(screen->GetValuesChanged());
        // The strip marks the page shown, and the tab left takes the user back to its page.
        EXPECT_EQ(screen->tabPagerButtons->currentIndex(), m_tabTo);
        TFrameListConfiguration* shown = screen->CurrentListPage();
        ClickTab(*screen, m_tabBefore);
        EXPECT_EQ(screen->CurrentListPage(), m_listPageBefore);
        EXPECT_EQ(screen->tabPagerButtons->currentIndex(), m_tabBefore);
        ClickTab(*screen, m_tabTo);
        EXPECT_EQ(screen->CurrentListPage(), shown);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, PendingEditTakenTest, ::testing::ValuesIn(kPendingCases), CaseName);

TEST_P(PendingEditRefusedTest, AValueOutOfLimitsStopsTheActionWithItsMessage)
{
    const TPendingCase& row = GetParam();
    TFrameConfigurationScreen* screen = OpenKc480();
    ASSERT_NE(screen, nullptr);
    const QString typed = QStringLiteral("99999");
    TypeAndStay(*screen, row.field, typed);
    ASSERT_FALSE(RL::IsWithinLimits(m_id, m_typed));
    QString expected;
    if (row.field == TField::Basic) {
        expected = CBasicRows::RefusalMessage(m_id, m_typed);
    } else {
        auto list = MakeSharedList<RegisterIdentification>();
        list->append(std::make_shared<RegisterIdentification>(m_id));
        QList<int64_t> values{m_typed};
        expected = CEditApplication::ValidateValues(list, values).message;
    }
    ASSERT_FALSE(expected.isEmpty());
    QString message;
    const auto refused = AnswerNextDialog(
        {Inspect([&](QWidget* dialog) { message = MessageOf(dialog); }), Press(QStringLiteral("ButtonPositive"))});
    // Whatever the action would open next must not come; should it come, it is closed and named.
    QString unexpected;
    const auto next = AnswerNextDialog({Inspect([&](QWidget* dialog) { unexpected = dialog->objectName(); }),
                                        CloseWindow()},
                                       kUnexpectedDialogMs);
    const int pageBefore = screen->CurrentConfigPage();
    const QPointer<TFrameConfigurationScreen> watched(screen);
    Run(*screen, row.action);
    QCoreApplication::processEvents();
    const bool nextCame = next->Found();
    CancelDialogAnswers();
    EXPECT_TRUE(refused->Finished());
    EXPECT_EQ(message, expected);
    EXPECT_FALSE(nextCame) << "the action went on to " << unexpected.toStdString();
    EXPECT_TRUE(m_simulator.Writes().isEmpty());
    EXPECT_EQ(m_form->ScreenState(), CToolBarLayout::kStateConfiguration);
    ASSERT_TRUE(watched);
    ASSERT_EQ(m_form->ConfigurationScreen(), screen);
    EXPECT_EQ(RL::GetValue(m_id), m_kept);
    EXPECT_EQ(screen->CurrentConfigPage(), pageBefore);
    if (row.action == TAction::TabSwitch) {
        EXPECT_EQ(screen->tabPagerButtons->currentIndex(), m_tabBefore);
        EXPECT_EQ(screen->CurrentListPage(), m_listPageBefore);
    }
    if (row.action == TAction::CloseWindow) {
        EXPECT_FALSE(m_closed);
        EXPECT_TRUE(m_form->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, PendingEditRefusedTest, ::testing::ValuesIn(kPendingCases), CaseName);
