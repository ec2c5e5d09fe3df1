// Shared set-up of the dialog tests: a scratch user-data and documents folder, the shipped texts in
// English, the stored password in memory, and no dialog answer left over.
#pragma once

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/MemoryPasswordStore.h"
#include "support/DialogAnswer.h"

// Gives each dialog test its own folders, an in-memory password store and English texts, and takes
// them back afterwards because the controllers keep them in static state. A derived fixture that
// overrides TearDown has to call this one at its end.
class DialogsFixture : public ::testing::Test
{
protected:
    static constexpr int kEnglish = 1;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CConfigurationController::ResetState();
        m_store = std::make_shared<MemoryPasswordStore>();
        CConfigurationController::SetPasswordStore(m_store);
        CConfigurationController::SetDataRoot(m_dir.filePath(QStringLiteral("appdata")));
        CConfigurationController::SetDocumentsRoot(m_dir.filePath(QStringLiteral("documents")));
        // Only the documents folder is made here; appdata is just a path until something creates
        // it.
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("documents"))));
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        // Chosen after the texts are loaded, so that the language applies to them.
        CConfigurationController::SetLanguage(kEnglish);
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        CConfigurationController::SetDataRoot(QString());
        CConfigurationController::SetDocumentsRoot(QString());
        CConfigurationController::SetPasswordStore(nullptr);
        CConfigurationController::ResetState();
    }

    QString ScratchPath(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Kept beside the controller's reference so that a test can reach the stored password
    // directly.
    std::shared_ptr<MemoryPasswordStore> m_store;
};
