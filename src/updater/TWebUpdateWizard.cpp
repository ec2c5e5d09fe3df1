/*
 * Leads the user from the check to the restart, while TWebUpdate does the work. Leaving the
 * welcome page runs Check and succeeds only for a new version; entering the install page queues
 * RunInstall, which calls Update and completes the page when the files are in place. Both calls
 * block here while their downloads run a local event loop, so clicks arrive in the middle of them.
 * For that reason reject only sets flags during a call, and the method that made the call closes
 * the wizard once it has returned. The hooks set on the update component point into this object
 * and are removed after each call.
 */
#include "updater/TWebUpdateWizard.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

#include "updater/TWebUpdate.h"

// The installation page is complete only once the files are in place.
class TInstallPage : public QWizardPage
{
public:
    using QWizardPage::QWizardPage;
    bool isComplete() const override { return m_complete; }
    void SetComplete(bool complete)
    {
        m_complete = complete;
        // QWizard asks isComplete again on this signal; without it Next would keep its old state
        // while the page is shown.
        emit completeChanged();
    }

private:
    bool m_complete = false;
};

namespace {
QLabel* WrappingLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // File names and error reasons appear as written; Qt's default would guess the format and
    // could take parts of them as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

TWebUpdateWizard::TWebUpdateWizard(TWebUpdate* update, const WizardTexts& texts, const QString& appName,
                                   const QString& caption, QWidget* parent)
    : QWizard(parent)
    , m_update(update)
    , m_texts(texts)
    , m_appName(appName)
{
    setWindowTitle(caption);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnLastPage);
    setOption(QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::NextButton, texts.next);
    setButtonText(QWizard::BackButton, texts.back);
    setButtonText(QWizard::CancelButton, texts.cancel);
    // Finish carries the restart text because accepting the wizard after an install is what asks
    // for the restart.
    setButtonText(QWizard::FinishButton, texts.restart);
    QFont font = this->font();
    font.setBold(true);

    auto* welcome = new QWizardPage(this);
    welcome->setTitle(texts.welcomeTitle);
    auto* welcomeLayout = new QVBoxLayout(welcome);
    lblWelcome = WrappingLabel(welcome);
    lblWelcome->setText(texts.welcomeText.arg(appName));
    lblCheckStatus = WrappingLabel(welcome);
    lblCheckStatus->setFont(font);
    welcomeLayout->addWidget(lblWelcome);
    welcomeLayout->addWidget(lblCheckStatus);
    welcomeLayout->addStretch();
    setPage(WelcomePage, welcome);

    auto* whatsNew = new QWizardPage(this);
    whatsNew->setTitle(texts.whatsNewTitle);
    auto* whatsNewLayout = new QVBoxLayout(whatsNew);
    lblWhatsNew = WrappingLabel(whatsNew);
    memWhatsNew = new QPlainTextEdit(whatsNew);
    memWhatsNew->setReadOnly(true);
    lblFiles = WrappingLabel(whatsNew);
    lblFiles->setText(texts.filesToUpdate);
    lstFiles = new QListWidget(whatsNew);
    whatsNewLayout->addWidget(lblWhatsNew);
    whatsNewLayout->addWidget(memWhatsNew, 2);
    whatsNewLayout->addWidget(lblFiles);
    whatsNewLayout->addWidget(lstFiles, 1);
    setPage(WhatsNewPage, whatsNew);

    m_installPage = new TInstallPage(this);
    m_installPage->setTitle(texts.installTitle);
    auto* installLayout = new QVBoxLayout(m_installPage);
    lblInstallStatus = WrappingLabel(m_installPage);
    pbDownload = new QProgressBar(m_installPage);
    pbDownload->setRange(0, 100);
    // The status takes the page's room: a failure's reason runs over several lines.
    lblInstallStatus->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    installLayout->addWidget(lblInstallStatus, 1);
    installLayout->addWidget(pbDownload);
    setPage(InstallPage, m_installPage);

    auto* finish = new QWizardPage(this);
    finish->setTitle(texts.finishTitle);
    auto* finishLayout = new QVBoxLayout(finish);
    lblFinish = WrappingLabel(finish);
    lblFinish->setText(texts.finishText.arg(appName));
    finishLayout->addWidget(lblFinish);
    finishLayout->addStretch();
    setPage(FinishPage, finish);

    setMinimumSize(520, 360);
}

// QWizard calls this on Next and stays on the page when it returns false, which makes the check
// part of leaving the welcome page.
bool TWebUpdateWizard::validateCurrentPage()
{
    if (currentId() != WelcomePage) {
        return QWizard::validateCurrentPage();
    }
    lblCheckStatus->setText(m_texts.checking);
    // Check handles events while it downloads, so a second click on Next would start another check
    // inside the first.
    button(QWizard::NextButton)->setEnabled(false);
    QString error;
    m_checking = true;
    m_cancelRequested = false;
    m_closeRequested = false;
    m_update->CancelRequested = [this] { return m_cancelRequested; };
    const TWebUpdate::CheckResult result = m_update->Check(&error);
    m_update->CancelRequested = nullptr;
    m_checking = false;
    button(QWizard::NextButton)->setEnabled(true);
    // A close requested during the check is carried out now, whatever the result, even for a new
    // version. False keeps QWizard from turning the page of a window that has just closed.
    if (m_closeRequested) {
        QWizard::reject();
        return false;
    }
    switch (result) {
    case TWebUpdate::CheckResult::NewVersion:
        lblCheckStatus->clear();
        return true;
    case TWebUpdate::CheckResult::NoNewVersion:
        m_lastMessage = m_texts.noUpdate;
        break;
    case TWebUpdate::CheckResult::Unreachable:
    case TWebUpdate::CheckResult::Failed:
        m_lastMessage = m_texts.checkFailed.arg(error);
        break;
    }
    lblCheckStatus->setText(m_lastMessage);
    return false;
}

void TWebUpdateWizard::initializePage(int id)
{
    if (id == WhatsNewPage) {
        lblWhatsNew->setText(m_texts.whatsNewText.arg(m_update->Information().version));
        memWhatsNew->setPlainText(m_update->WhatsNew());
        // Hidden when there is no text, which leaves its room to the file list.
        memWhatsNew->setVisible(!m_update->WhatsNew().isEmpty());
        lstFiles->clear();
        for (const auto& entry : m_update->PendingFiles()) {
            // Rounded up to whole KB: 1 byte and 1024 bytes both show 1, and 1025 bytes show 2.
            lstFiles->addItem(
                QStringLiteral("%1  (%2 KB)").arg(entry.target).arg((entry.size + 1023) / 1024));
        }
    } else if (id == InstallPage) {
        // Undoes what an earlier attempt left: after a failure the user can go back and enter this
        // page again.
        m_installPage->SetComplete(false);
        lblInstallStatus->clear();
        pbDownload->setValue(0);
        pbDownload->show();
        // Queued, because Update blocks: called directly it would start before the page has been
        // shown. With this object as the context, the call is dropped if the wizard is destroyed
        // first.
        QTimer::singleShot(0, this, [this] { RunInstall(); });
    }
    QWizard::initializePage(id);
}

void TWebUpdateWizard::RunInstall()
{
    // Between queueing and running the user may have left the page, and a second visit may have
    // queued another call; neither may start an install.
    if (m_installing || currentId() != InstallPage) {
        return;
    }
    m_installing = true;
    m_cancelRequested = false;
    m_closeRequested = false;
    // Cancel stays usable during the downloads; going back during the install is not.
    button(QWizard::BackButton)->setEnabled(false);
    m_update->CancelRequested = [this] { return m_cancelRequested; };
    // Taken before the start, because Update empties the pending list when it succeeds.
    const int count = static_cast<int>(m_update->PendingFiles().size());
    m_update->OnProgress = [this, count](int index, qint64 received, qint64 size) {
        if (index < count) {
            lblInstallStatus->setText(m_texts.downloading.arg(m_update->PendingFiles().at(index).name));
        }
        const double part = size > 0 ? static_cast<double>(received) / static_cast<double>(size) : 1.0;
        // Every file weighs the same, whatever its size: half of the second of four files gives
        // 100 * (1 + 0.5) / 4 = 37.5, shown as 37. An empty file counts as received, and the lower
        // bound of 1 avoids a division by zero.
        pbDownload->setValue(static_cast<int>(100.0 * (index + part) / std::max(count, 1)));
        return true;
    };
    QString error;
    const bool ok = m_update->Update(&error);
    m_update->OnProgress = nullptr;
    m_update->CancelRequested = nullptr;
    m_installing = false;
    if (!isVisible()) {
        return; // closed by the owner while it ran (a new application executable)
    }
    // If the install succeeded in spite of the request, the wizard stays open and shows the
    // result, so the restart is still offered.
    if (m_closeRequested && !ok) {
        QWizard::reject();
        return;
    }
    if (ok) {
        m_installed = true;
        pbDownload->setValue(100);
        lblInstallStatus->setText(m_texts.installDone);
        // Has to come before Back is disabled: the signal it emits makes QWizard set its buttons
        // anew, which could enable Back again.
        m_installPage->SetComplete(true);
        // The old files are gone: going back could only offer the same update again.
        button(QWizard::BackButton)->setEnabled(false);
    } else {
        // The pending list survives a failure, so going back and then on again repeats the install
        // without a new check.
        button(QWizard::BackButton)->setEnabled(true);
        // Nothing was installed: a figure of the downloads beside that would say otherwise.
        pbDownload->hide();
        // Update returns false with an empty error when OnGetFileList stopped it; that was a
        // decision, so no failure is shown.
        m_lastMessage = error.isEmpty() ? QString() : m_texts.installFailed.arg(error);
        lblInstallStatus->setText(m_lastMessage);
    }
}

// Lets the owner write into the status line; the next progress report overwrites it.
void TWebUpdateWizard::ShowInstallStatus(const QString& text) { lblInstallStatus->setText(text); }

// Reached through Cancel, the Escape key and the window's close button, so all three obey the same
// rules.
void TWebUpdateWizard::reject()
{
    if (m_installing && m_update->Replacing()) {
        return; // half-replaced files cannot be left; the replacement is short
    }
    if (m_checking || m_installing) {
        // A call to Check or Update is still on the stack. The first flag makes its download stop,
        // the second makes validateCurrentPage or RunInstall close the wizard afterwards.
        m_cancelRequested = true;
        m_closeRequested = true;
        return;
    }
    QWizard::reject();
}

void TWebUpdateWizard::accept()
{
    // Stays false unless this wizard has installed something, so accepting alone never asks for a
    // restart.
    m_restart = m_installed;
    QWizard::accept();
}
