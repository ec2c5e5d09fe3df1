// The updater's window and wizard pages in every language: every text fits its control. The pictures
// go to <build>/screens/updater for a person to look at.
#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "updater/TUpdateForm.h"
#include "updater/TWebUpdateWizard.h"
#include "updater/UpdaterFixture.h"

namespace {
// Collects the texts of visible labels and buttons that get less room than they ask for; an empty
// list means that everything fits. Hidden children, such as those on wizard pages not being shown,
// are skipped, so the window has to be on screen before the call: otherwise nothing counts as
// visible and the result is empty.
QStringList CutTexts(QWidget* window)
{
    QStringList cut;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        // A wrapping label gives way in height, a single-line one in width. If heightForWidth at
        // the present width is 45, a wrapped label 30 high is reported and one 45 high is not.
        const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                            : label->width() >= label->sizeHint().width();
        if (!fits) {
            cut.append(label->text());
        }
    }
    // A button's size hint covers its frame as well as its text, so a text that touches the border
    // is reported too.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty() &&
            button->width() < button->sizeHint().width()) {
            cut.append(button->text());
        }
    }
    return cut;
}

// An existing picture of the same name is overwritten, so callers put the page and the language
// into the name.
void Save(QWidget* window, const QString& name)
{
    const QString folder = QStringLiteral(ORVALIS_BIN_DIR "/../screens/updater");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
} // namespace

// The parameter is the language code handed to the form as an argument. Each test first publishes
// an update, then builds a form whose environment replaces the exits to the outside world, and at
// last clicks button_begin.
class UpdaterScreensTest : public UpdaterFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    /// The program's update with its published what's-new texts.
    void PublishUpdate()
    {
        ConfigureUpdater();
        // The installed content differs from the published "new", which gives the update a file to
        // replace. The second published file is not installed here.
        WriteInstalled(QStringLiteral("data/descriptors/controller.json"), "old");
        Publish(QStringLiteral("orvalis"),
                {{QStringLiteral("data/descriptors/controller.json"), "new"},
                 {QStringLiteral("data/strings/Translations.ksl"), "texts"}},
                QStringLiteral("2.1.6.01"));
        // The accented texts are served as Latin-1, one byte for each letter: "ç" is the single
        // byte E7, not the two bytes of UTF-8. The English text is plain ASCII and needs no
        // conversion.
        m_server.Put(QStringLiteral("003/WhatsnewPT.txt"),
                     QString::fromUtf8("Correções na comunicação com os controladores.\nNovo relatório de "
                                       "configuração.")
                         .toLatin1());
        m_server.Put(QStringLiteral("003/WhatsnewEN.txt"),
                     "Communication fixes for the controllers.\nA new configuration report.");
        m_server.Put(
            QStringLiteral("003/WhatsnewES.txt"),
            QString::fromUtf8("Correcciones en la comunicación con los controladores.\nNuevo informe "
                              "de configuración.")
                .toLatin1());
    }
    // Builds callbacks that never block: exit leaves the test process running, a message is
    // answered with Ok at once, and a link counts as opened without a browser. The wizard is left
    // to the test.
    TUpdateForm::Environment Environment(const std::function<bool(TWebUpdateWizard&)>& runWizard) const
    {
        TUpdateForm::Environment environment;
        environment.programFolder = m_program;
        environment.shippedApp = QStringLiteral("orvalis");
        environment.exit = [](int) {};
        environment.message = [](const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        environment.openUrl = [](const QUrl&) { return true; };
        environment.runWizard = runWizard;
        return environment;
    }
};

TEST_P(UpdaterScreensTest, EveryTextFits)
{
    const QString language = QString::fromLatin1(GetParam());
    PublishUpdate();
    // Holds the walk through the wizard, while the form's own window is measured further down
    // before the click. The callback uses `language` by reference, so that variable must outlive
    // the form.
    TUpdateForm::Environment environment = Environment([&](TWebUpdateWizard& wizard) {
        wizard.show();
        // The position in this list is also the expected page id, so the order must follow the
        // wizard's ids from 0.
        const QStringList names{QStringLiteral("welcome"), QStringLiteral("whatsnew"),
                                QStringLiteral("install"), QStringLiteral("finish")};
        for (int page = 0; page < names.size(); ++page) {
            // Waiting runs the event loop, so the install can go on. The page is measured and
            // saved only in its finished state.
            if (page == TWebUpdateWizard::InstallPage) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.Installed(); }, 20000));
            }
            EXPECT_EQ(wizard.currentId(), page);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&wizard));
            const QStringList cut = CutTexts(&wizard);
            EXPECT_TRUE(cut.isEmpty())
                << names[page].toStdString() << ": " << cut.join(QLatin1Char('|')).toStdString();
            Save(&wizard, QStringLiteral("wizard-%1-%2").arg(names[page], language));
            wizard.next();
        }
        wizard.reject();
        return false;
    });
    TUpdateForm form(
        {QStringLiteral("karvo-updater"), QStringLiteral("orvalis"), language, QStringLiteral("force")},
        environment);
    // The assertions leave the test here, so no click is sent to a form that never appeared.
    ASSERT_TRUE(form.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QStringList cut = CutTexts(&form);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('|')).toStdString();
    Save(&form, QStringLiteral("window-%1").arg(language));
    QTest::mouseClick(form.button_begin, Qt::LeftButton);
}

// The install page of a failed install: the reason, nothing else.
TEST_P(UpdaterScreensTest, FailedInstallFits)
{
    const QString language = QString::fromLatin1(GetParam());
    PublishUpdate();
    // Swaps the served file after publishing, so it no longer matches the published one. "other"
    // is as long as "texts", so the difference lies in the content and not in the size. Doing this
    // before PublishUpdate would let the publishing put "texts" back.
    m_server.Put(QStringLiteral("orvalis/files/data/strings/Translations.ksl"), "other");
    TUpdateForm form(
        {QStringLiteral("karvo-updater"), QStringLiteral("orvalis"), language, QStringLiteral("force")},
        Environment([&](TWebUpdateWizard& wizard) {
            wizard.show();
            // Two steps lead from the welcome page past what's new to the install page.
            wizard.next();
            wizard.next();
            // The message must be there before measuring, because CutTexts skips empty labels and
            // would pass without looking at the reason.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.LastMessage().isEmpty(); }, 20000));
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&wizard));
            const QStringList cut = CutTexts(&wizard);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('|')).toStdString();
            Save(&wizard, QStringLiteral("wizard-failed-%1").arg(language));
            wizard.reject();
            return false;
        }));
    ASSERT_TRUE(form.isVisible());
    QTest::mouseClick(form.button_begin, Qt::LeftButton);
}

// The language becomes the end of the test's name, as in EveryTextFits/ptbr, so codes must be
// unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Languages, UpdaterScreensTest, ::testing::Values("ptbr", "en", "es", "ge", "pl"),
                         [](const auto& row) { return std::string(row.param); });
