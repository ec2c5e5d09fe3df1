// A main window on scratch user data (preferences without the first-run notice), with descriptions
// loaded from no files unless a test holds the loader back, and screens that record what the window
// asks of them.
#pragma once

#include <atomic>
#include <memory>

#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/IniFile.h"
#include "services/MemoryPasswordStore.h"
#include "support/DialogAnswer.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"

/// A screen that counts the calls of the main window and answers as the test sets.
class TRecordingFrame : public TScreenFrame
{
public:
    using TScreenFrame::TScreenFrame;

    void SetSendMode(bool sendMode) override { this->sendMode = sendMode; }
    void btnRestartClick() override { ++restarts; }
    void StopScan() override { ++stops; }
    bool StartUsbScan() override
    {
        // Reporting success lets the window go on as if a scan had begun, with no device present.
        ++starts;
        return true;
    }
    void BuildTiles() override { ++tileBuilds; }
    void FrameExit() override
    {
        ++exits;
        // The test's choice becomes the answer at the moment of leaving and replaces any earlier
        // one, so a cancel does not stick once cancelOnExit is false again.
        cancelled = cancelOnExit;
    }
    bool GetExitCancelled() const override { return cancelled; }
    void SetExitCancelled(bool value) override { cancelled = value; }
    bool IsOffline() const override { return offline; }
    void SendToDevice() override { ++sends; }
    bool IsApplied() const override { return applied; }
    void StopMonitoring(bool) override { ++monitoringStops; }

    bool sendMode = false;
    // Set by the test to make the screen refuse to be left; cancelled below holds the outcome that
    // the window reads and may reset.
    bool cancelOnExit = false;
    bool cancelled = false;
    bool offline = true;
    bool applied = true;
    int restarts = 0;
    int stops = 0;
    int starts = 0;
    int tileBuilds = 0;
    int exits = 0;
    int sends = 0;
    int monitoringStops = 0;
};

// Everything the window depends on is replaced in SetUp, but the window itself is created by the
// first call of Form(). A test can therefore write preferences or hold the loader before that
// call.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // State left by an earlier test is dropped first; resetting later could undo the store and
        // the folders set below.
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetDataRoot(m_folder.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(m_folder.path() + QStringLiteral("/documents"));
        WritePreference(QStringLiteral("MESSAGECLOUD"), 1);
        s_holdLoader = false;
        // The loader spins while a test holds it, so the window can be examined before its
        // descriptions arrive. It uses a static flag and no pointer to the fixture.
        CDescriptionsController::SetDeviceLoader([] {
            while (s_holdLoader) {
                QThread::msleep(2);
            }
            return MakeSharedList<Device>();
        });
        CDescriptionsController::SetInterfaceLoader([] { return MakeSharedList<InterfaceStructure>(); });
        // The same states are listed in TearDown; one added here alone would keep its factory for
        // later tests.
        for (const int state : {1, 2, 4, 5, 6}) {
            TScreenFrames::SetFactory(
                state, [state](TFormMain&) { return new TRecordingFrame(TScreenFrames::FrameName(state)); });
        }
    }

    void TearDown() override
    {
        // The loader is released before the window is destroyed, as a load still spinning could
        // keep the window from closing. The factories and folders are taken away after the window
        // is gone.
        s_holdLoader = false;
        m_form.reset();
        TestSupport::CancelDialogAnswers();
        for (const int state : {1, 2, 4, 5, 6}) {
            TScreenFrames::SetFactory(state, {});
        }
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        CConfigurationController::SetDataRoot({});
        CConfigurationController::SetDocumentsRoot({});
        CConfigurationController::ResetState();
    }

    void WritePreference(const QString& key, int value)
    {
        // The scratch folder starts empty, so the user data folder has to be made before the file
        // can be written.
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), key, value);
        // A failed ASSERT leaves just this helper; the calling SetUp or test carries on.
        ASSERT_TRUE(ini.UpdateFile());
    }

    /// A shown main window; with loaded, once its descriptions are loaded.
    TFormMain& Form(bool loaded = true)
    {
        if (!m_form) {
            m_form = std::make_unique<TFormMain>();
        }
        if (!m_form->isVisible()) {
            m_form->show();
        }
        if (loaded) {
            // The wait runs the event loop for up to 30 seconds. With the loader held, pass false,
            // or the wait runs out and fails the test.
            EXPECT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, 30000));
        }
        return *m_form;
    }

    // Gives null for a null frame or one that is not a recording screen, so check the result
    // before use.
    static TRecordingFrame* Recording(TScreenFrame* frame) { return dynamic_cast<TRecordingFrame*>(frame); }

    // Atomic because the test changes it while a loader on another thread may be polling it.
    static inline std::atomic<bool> s_holdLoader{false};
    // Declared before the window, so the folder outlives it even if TearDown did not run.
    QTemporaryDir m_folder;
    std::unique_ptr<TFormMain> m_form;
};
