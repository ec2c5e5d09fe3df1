// Qt's own dialogs opened by the program speak its language, while numbers keep the user's regional
// settings: the open-file dialog of a Portuguese program on an English system.

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFileSystemModel>
#include <QtTest/QTest>
#include <QtWidgets/QFileDialog>

#include "MainWindowFixture.h"
#include "logic/CNumberText.h"
#include "services/CTranslationController.h"
#include "support/LocaleScope.h"
#include "ui/main/TFrameOpenConfig.h"

namespace {
constexpr int kPortuguese = 0;

class TFormMainQtDialogsTest : public MainWindowFixture
{
};

TEST_F(TFormMainQtDialogsTest, TheOpenFileDialogOfAPortugueseProgramSpeaksPortuguese)
{
    WritePreference(QStringLiteral("LANGUAGE"), kPortuguese);
    const TestSupport::LocaleScope locales(QLocale(QLocale::English, QLocale::UnitedStates), kPortuguese);
    TFormMain& form = Form();
    EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
    EXPECT_EQ(CNumberText::FormatFixed(20.5, 1), QStringLiteral("20.5")) << "numbers keep the user's point";

    QTemporaryDir folder;
    // A configuration as the dialog's filter lists it, text inside: Qt names its type from the content.
    const QString notes = folder.filePath(QStringLiteral("notes.orvc"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    CConfigurationController::SetDirectory(folder.path());

    QString dialogLocale;
    QString notesType;
    TFrameOpenConfig screen(&form, folder.filePath(QStringLiteral("filespath.ini")));
    auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* widget) {
             auto* dialog = qobject_cast<QFileDialog*>(widget);
             ASSERT_NE(dialog, nullptr);
             dialogLocale = dialog->locale().name();
             auto* model = dialog->findChild<QFileSystemModel*>();
             ASSERT_NE(model, nullptr);
             // The model lists the folder on a thread of its own.
             EXPECT_TRUE(QTest::qWaitFor([&] { return model->index(notes).isValid(); }, 10000));
             notesType = model->index(notes).siblingAtColumn(2).data().toString();
         }),
         TestSupport::Reject()});
    screen.btnOpenFileClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(dialogLocale, QStringLiteral("pt_BR"));
    EXPECT_EQ(notesType, QStringLiteral("Documento de Texto"));
}
} // namespace
