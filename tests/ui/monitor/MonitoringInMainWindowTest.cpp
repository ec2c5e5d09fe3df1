// The main window opens the monitoring screen for a found device: a rack head is read first (a failed
// read opens the screen all the same and is told once), and opening and leaving the screen again and
// again leaves no worker behind.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QMessageBox>

#include "MainWindowFixture.h"
#include "MonitoringFixture.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CToolBarLayout.h"
#include "support/DialogAnswer.h"
#include "support/TestSupport.h"
#include "ui/main/TFormMain.h"
#include "ui/scan/TFormMainScanHost.h"

using namespace MonitoringTest;

namespace {
int ThreadCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class MonitoringInMainWindowTest : public MonitoringFixture
{
protected:
    void SetUp() override
    {
        MonitoringFixture::SetUp();
        (void)ServedDescription::Catalogue();
        TFrameMonitoring::RegisterScreen();
        // The scan screen is not under test: Back only needs a screen to return to.
        TScreenFrames::SetFactory(CToolBarLayout::kStateScan, [](TFormMain&) {
            return new TRecordingFrame(QStringLiteral("TFrameDeviceScanScreen"));
        });
    }

    void TearDown() override
    {
        m_form.reset();
        TestSupport::CancelDialogAnswers();
        TScreenFrames::SetFactory(CToolBarLayout::kStateScan, {});
        TScreenFrames::SetFactory(CToolBarLayout::kStateMonitoring, {});
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        CConfigurationController::SetDataRoot({});
        CConfigurationController::SetDocumentsRoot({});
        MonitoringFixture::TearDown();
    }

    /// A shown main window that loaded the descriptions of the folder, with the product current; call
    /// after the device is served (which resets the program state).
    TFormMain& Form(const QString& descriptors, const QString& productName)
    {
        CConfigurationController::SetDataRoot(m_folder.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(m_folder.path() + QStringLiteral("/documents"));
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
        EXPECT_TRUE(ini.UpdateFile());
        CDeviceDescriptionController::SetDescriptorsFolder(descriptors);
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kWaitMs));
        // The window read its preferences and made the catalogue afresh: the served device and its line
        // are current again.
        m_served.UseLineOnly(m_medium);
        m_catalogue = CDescriptionsController::GetDeviceList();
        for (const auto& device : std::as_const(*m_catalogue)) {
            if (device->GetAbout().GetProductName() == productName) {
                m_device = device;
            }
        }
        EXPECT_TRUE(m_device && m_device->GetAbout().GetProductName() == productName);
        EXPECT_EQ(CConfigurationController::SetCurrentDevice(*m_device), CConfigurationController::kConfigOk);
        return *m_form;
    }

    TFrameMonitoring* Screen() const { return dynamic_cast<TFrameMonitoring*>(m_form->MonitoringFrame()); }

    QTemporaryDir m_folder;
    SharedList<Device> m_catalogue;
    std::unique_ptr<TFormMain> m_form;
};

TEST_F(MonitoringInMainWindowTest, OpeningAndLeavingFiftyTimesLeavesNoThread)
{
    ASSERT_TRUE(Serve(QStringLiteral("KC480"), SimLink::Medium::ModbusTcp));
    TFormMain& form = Form(ServedDescription::ShippedFolder(), QStringLiteral("KC480"));
    TFormMainScanHost host(form);
    const auto openAndLeave = [&](bool home) {
        form.btnDiagnosticClick();
        host.OpenMonitoringScreen();
        TFrameMonitoring* screen = Screen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateMonitoring);
        ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->CompletedCycles() >= 1; }, kWaitMs));
        if (home) {
            form.btnHomeClick();
        } else {
            form.btnBackClick();
        }
        EXPECT_FALSE(screen->IsPolling());
    };
    openAndLeave(false); // Qt's own threads start with the first use
    const int threads = ThreadCount();
    for (int round = 0; round < 50; ++round) {
        openAndLeave(round % 2 == 0);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([threads] { return ThreadCount() <= threads; }, kWaitMs))
        << ThreadCount() << " threads, " << threads << " before";
}

TEST_F(MonitoringInMainWindowTest, ARackHeadIsReadFirstAndAFailedReadIsToldOnce)
{
    // A rack read in blocks with a module behind a tunnel in slot 4, as the window's whole catalogue.
    const QString descriptors = m_folder.path() + QStringLiteral("/descriptors");
    ASSERT_TRUE(QDir().mkpath(descriptors));
    const QString rack = TestSupport::FixturePath(QStringLiteral("reading/block-rack.kdd"));
    const QString module = TestSupport::FixturePath(QStringLiteral("devsim/direct-module.kdd"));
    for (const char* name : {"reading/block-rack.kdd", "devsim/block-rack.kid", "devsim/direct-module.kdd",
                             "devsim/direct-module.kid"}) {
        const QString path = TestSupport::FixturePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(path, descriptors + QLatin1Char('/') + QFileInfo(path).fileName())) << name;
    }
    ASSERT_TRUE(m_served.Start(rack, SimLink::Medium::ModbusTcp, {{4, module}}));
    TFormMain& form = Form(descriptors, QStringLiteral("KRBLOCK"));
    (void)form.LoadCompatibleModules(*m_device);
    ASSERT_EQ(form.ReadExternalModules(*m_device), CModuleRack::kModulesRead);
    CRegistersLogicController::ClearValues();
    // The first device block fails on each of its three tries; the module is read all the same.
    m_served.simulator.SetFault({SimFault::Exception, 3, 0, 2});
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    const auto clearTexts = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    form.btnDiagnosticClick();
    auto* scan = dynamic_cast<TRecordingFrame*>(form.DeviceScanScreen());
    ASSERT_NE(scan, nullptr);
    const int scanStops = scan->stops;
    TFormMainScanHost(form).OpenMonitoringScreen();
    EXPECT_GT(scan->stops, scanStops); // the scan's workers leave the line to the reading and the polling
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateMonitoring);
    EXPECT_EQ(form.PreviousScreenState(), CToolBarLayout::kStateScan);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(form.ShownFrame(), Screen());
    const auto notices = form.findChildren<QMessageBox*>(QStringLiteral("monitoringReadFailure"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first()->isVisible());
    EXPECT_FALSE(notices.first()->isModal()); // the polling goes on behind it
    EXPECT_EQ(CRegistersLogicController::GetReadValue(QStringLiteral("HR_GAIN_EXT_MOD_4")), 100);
    // The device answered the block with an exception: it is told as refusing the first and last
    // registers of the block (this fixture gives them no names).
    EXPECT_EQ(notices.first()->text().toStdString(),
              "Monitoring has started, but some of the device's values could not be read first:\n"
              "The device refused to give the parameters from \"\" (ID) to \"\" (LVL).");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Screen()->CompletedCycles() >= 2; }, kWaitMs));
    EXPECT_EQ(form.findChildren<QMessageBox*>(QStringLiteral("monitoringReadFailure")).size(), 1);
    form.btnBackClick();
}
} // namespace
