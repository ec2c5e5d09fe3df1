// The basic page of the configuration screen: building its rows on the main thread for the basic
// worker, refreshing them when the page is shown, and taking the values the rows report.
#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "logic/CAfterRules.h"
#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CConversionResult.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/CBasicRows.h"
#include "ui/pages/TFrameBasicConfiguration.h"
#include "ui/pages/TFrameCbb.h"
#include "ui/pages/TFrameEdit.h"
#include "ui/pages/TFrameRadioButton.h"

namespace {
namespace RL = CRegistersLogicController;

// ComposeValue has to run before GetDisplayText, so that the text is taken from the composed
// value. The edits ask with stringRepresentation false; radio groups and combo boxes ask with
// true, because the result is looked up among the option texts.
QString ShownText(const QString& id, bool stringRepresentation)
{
    RL::ComposeValue(id);
    return CTranslationController::Translate(RL::GetDisplayText(id, stringRepresentation, false));
}

// Keeps the order of the register's option list, so an index found in the result is also the item
// index in the row. BasicConfigurationShow compares this same list with the texts a row holds, so
// both sides have to be translated in the same way.
QStringList TranslatedOptions(const QString& id)
{
    QStringList items;
    const SharedStringList options = RL::GetOptionList(id, true);
    for (const QString& option : std::as_const(*options)) {
        items << CTranslationController::Translate(option);
    }
    return items;
}

/// The options a row offers (none for an edit).
QStringList RowOptions(QWidget* frame)
{
    // A radio group keeps its own list of texts, while a combo box is read back item by item
    // below. A frame of another kind falls through both casts and gives an empty list.
    if (auto* group = qobject_cast<TFrameRadioButton*>(frame)) {
        return group->OptionTexts();
    }
    QStringList items;
    if (auto* combo = qobject_cast<TFrameCbb*>(frame)) {
        for (int k = 0; k < combo->cbbOptions->count(); ++k) {
            items << combo->cbbOptions->itemText(k);
        }
    }
    return items;
}

/// A register not writable now (an address while DHCP gives it) is shown as the device holds it and takes
/// no typing and no choice, as on the list pages; it becomes editable again when its condition holds.
void ShowWritable(QWidget* frame, const QString& id)
{
    // Asked again at each build and refresh, since the answer can change with the value of another
    // register.
    const bool writable = RL::IsWritable(id);
    if (auto* edit = qobject_cast<TFrameEdit*>(frame)) {
        // Nothing to do when the edit is already in the wanted state: with writable true and
        // isReadOnly false, false == false returns here and spares the restyling.
        if (edit->edtValue->isReadOnly() == !writable) {
            return;
        }
        edit->edtValue->setReadOnly(!writable);
        edit->pnlValue->setProperty("readOnly", !writable);
        // Qt does not evaluate style sheet rules again when a property changes. Both widgets are
        // unpolished and polished so that a look tied to the read-only state follows at once.
        for (QWidget* drawn :
             {static_cast<QWidget*>(edit->edtValue), static_cast<QWidget*>(edit->pnlValue)}) {
            drawn->style()->unpolish(drawn);
            drawn->style()->polish(drawn);
        }
    } else if (auto* group = qobject_cast<TFrameRadioButton*>(frame)) {
        group->Options->setEnabled(writable);
    } else if (auto* combo = qobject_cast<TFrameCbb*>(frame)) {
        combo->cbbOptions->setEnabled(writable);
    }
}

// Order is kept, so comparing the result with basicRowRegisters also detects the same registers in
// another order.
QStringList IdentifiersOf(const SharedList<RegisterIdentification>& list)
{
    QStringList ids;
    for (const auto& entry : std::as_const(*list)) {
        ids << entry->GetUniqueIdentifier();
    }
    return ids;
}
} // namespace

// Creates the page first and starts the worker last: BuildBasicRows returns without rows while
// basicPage is null. The rows themselves come later, through BuildBasicPage, and until then
// BasicConfigurationShow does nothing because basicBuilt is not set.
void TFrameConfigurationScreen::StartBasicPage(std::shared_ptr<InterfaceScreen> basicScreen)
{
    basicPage = new TFrameBasicConfiguration(pnlBasic);
    pnlBasic->layout()->addWidget(basicPage);
    basicPage->SetConfigurationScreen(this);
    basicPage->interfaceScreen = std::move(basicScreen);
    basicWorker = std::make_unique<TTimerThread>(true, this, 0);
    // The callback must be set before Start. It stops its own thread after one synchronisation, so
    // the page is not built again on a later round.
    basicWorker->SetCallback([](TTimerThread& thread) {
        thread.SyncBasicPage();
        (void)thread.Stop();
    });
    basicWorker->Start();
}

void TFrameConfigurationScreen::BuildBasicPage()
{
    // While this flag is set, BuildBasicRows advances the progress bar and lets events run, and
    // SetBasicValue and SetBasicText ignore what rows report. It is cleared before basicBuilt
    // opens the page to BasicConfigurationShow.
    basicBuilding = true;
    BuildBasicRows();
    basicBuilding = false;
    basicBuilt = true;
    // Built once: the worker has done its part.
    if (basicWorker) {
        (void)basicWorker->Stop();
    }
}

// Serves both the first build and the rebuild from BasicConfigurationShow. It appends to the three
// row lists without clearing them, so a rebuild has to call ReleaseBasicRows first.
void TFrameConfigurationScreen::BuildBasicRows()
{
    if (basicPage == nullptr) {
        return;
    }
    // Without a register list an empty one is filtered instead, which gives a page with no rows.
    const SharedList<RegisterIdentification> list = FilterDisplayableRegisters(
        basicRegisters ? basicRegisters : MakeSharedList<RegisterIdentification>());
    if (activeConfigPage == kBasicPage) {
        SetDisplayableBasicRegisters(list);
    }
    // True for BuildBasicPage, false for a rebuild, which must not move the progress bar or
    // process events in the middle of showing the page.
    const bool fromWorker = basicBuilding;
    // The way back from the rows: a choice or number arrives in SetBasicValue and a typed text in
    // SetBasicText, each with the row's own identification.
    const CBasicRows::TRowSink sink{[this](const std::shared_ptr<RegisterIdentification>& row,
                                           int64_t value) { return SetBasicValue(row, value); },
                                    [this](const std::shared_ptr<RegisterIdentification>& row,
                                           const QString& text) { return SetBasicText(row, text); }};
    for (int i = 0; i < list->size(); ++i) {
        const std::shared_ptr<RegisterIdentification> entry = list->at(i);
        const QString id = entry->GetUniqueIdentifier();
        const auto reg = RL::FindRegister(id);
        const QString caption = CTranslationController::Translate(reg->GetInformation()->GetExpandedName());
        const QStringList options = TranslatedOptions(id);
        // The option count alone chooses the kind of row, and together with the kind it sets the
        // panel's height. A register whose number of options changes may therefore need another
        // widget, not just other texts.
        const CBasicRows::TRowKind kind = CBasicRows::KindForOptionCount(options.size());

        auto* panel = new QFrame(basicPage);
        panel->setObjectName(QStringLiteral("Panel_Basic_%1").arg(i));
        panel->setFixedHeight(CBasicRows::PanelHeight(kind, options.size()));
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        QFrame* frame = nullptr;
        switch (kind) {
        case CBasicRows::TRowKind::RadioButton: {
            auto* row = new TFrameRadioButton(panel, entry, sink);
            row->pnlScreen->setText(caption);
            for (const QString& option : options) {
                row->AddOption(option);
            }
            const int position = CBasicRows::PositionOfText(options, ShownText(id, true));
            // A radio group falls back to its first option when the position is negative. The
            // combo box below is given the position unchanged, negative or not.
            row->SetItemIndex(position >= 0 ? position : 0);
            basicPage->AddLeftRow(panel);
            frame = row;
            break;
        }
        case CBasicRows::TRowKind::Edit: {
            // A rebuild keeps text mode too: a composed text must stay a text.
            auto* row = new TFrameEdit(panel, entry, CBasicRows::IsTextMode(*reg), sink);
            row->lblParameter->setText(caption);
            row->ShowText(ShownText(id, false));
            basicPage->AddRightRow(panel);
            frame = row;
            break;
        }
        case CBasicRows::TRowKind::Cbb: {
            auto* row = new TFrameCbb(panel, entry, sink);
            row->lblParameter->setText(caption);
            for (const QString& option : options) {
                row->AddOption(option);
            }
            row->SetItemIndex(CBasicRows::PositionOfText(options, ShownText(id, true)));
            basicPage->AddRightRow(panel);
            frame = row;
            break;
        }
        }
        frame->setObjectName(QStringLiteral("Frame_Basic_%1").arg(i));
        ShowWritable(frame, id);
        panelLayout->addWidget(frame);
        // The three lists run in parallel: index i is the panel, the frame and the register of one
        // row. RefreshBasicRows and the comparison in BasicConfigurationShow depend on that.
        basicRowPanels.append(panel);
        basicRowFrames.append(frame);
        basicRowRegisters.append(id);
        if (fromWorker) {
            progressPosition += progressStep;
            if (mainForm) {
                mainForm->ProgressBar()->setValue(static_cast<int>(progressPosition));
            }
            // Keeps the window responsive during the build. A row already on the page can report
            // from here, which is why basicBuilding is still set at this point.
            QCoreApplication::processEvents();
        }
    }
}

void TFrameConfigurationScreen::ReleaseBasicRows()
{
    for (QWidget* panel : std::as_const(basicRowPanels)) {
        panel->hide();
        // The names are free for the new rows at once; the row that reported may still be on the stack.
        panel->setObjectName(QString());
        for (QWidget* frame : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            frame->setObjectName(QString());
        }
        // Deletion waits for the event loop because this can run inside a row's own report:
        // SetBasicValue calls BasicConfigurationShow, which calls this method. Deleting at once
        // would destroy the row whose code is still running.
        panel->deleteLater();
    }
    basicRowPanels.clear();
    basicRowFrames.clear();
    basicRowRegisters.clear();
    if (basicPage) {
        // Called after the lists are emptied, so the columns are arranged without the released
        // rows even when no new ones follow.
        basicPage->ArrangeColumns();
    }
}

// Updates the existing widgets without replacing them, so it is right only when registers and
// options are unchanged; BasicConfigurationShow checks that first. Writability is renewed before
// the text of the same row.
void TFrameConfigurationScreen::RefreshBasicRows()
{
    for (qsizetype i = 0; i < basicRowFrames.size() && i < basicRowRegisters.size(); ++i) {
        QWidget* frame = basicRowFrames.at(i);
        ShowWritable(frame, basicRowRegisters.at(i));
        if (auto* edit = qobject_cast<TFrameEdit*>(frame)) {
            edit->ShowText(ShownText(edit->Row()->GetUniqueIdentifier(), false));
        } else if (auto* group = qobject_cast<TFrameRadioButton*>(frame)) {
            const int position = CBasicRows::PositionOfText(
                group->OptionTexts(), ShownText(group->Row()->GetUniqueIdentifier(), true));
            group->SetItemIndex(position >= 0 ? position : 0);
        } else if (auto* combo = qobject_cast<TFrameCbb*>(frame)) {
            combo->SetItemIndex(CBasicRows::PositionOfText(
                RowOptions(combo), ShownText(combo->Row()->GetUniqueIdentifier(), true)));
        }
    }
}

// Brings the page in line with the register cache, by refreshing the rows or by replacing them. It
// returns at once before the first build has ended, while page events are off, or when called
// again from within itself; basicShowing stops that recursion.
void TFrameConfigurationScreen::BasicConfigurationShow()
{
    if (!pageEventsEnabled || basicShowing || !basicBuilt) {
        return;
    }
    basicShowing = true;
    const SharedList<RegisterIdentification> list = FilterDisplayableRegisters(
        basicRegisters ? basicRegisters : MakeSharedList<RegisterIdentification>());
    if (activeConfigPage == kBasicPage) {
        SetDisplayableBasicRegisters(list);
    }
    // In place only for the very same registers with the same options: the same count of other
    // registers, or a register whose options changed with another value, needs other rows.
    bool sameRows = IdentifiersOf(list) == basicRowRegisters;
    // Stops at the first difference. Rows for A and B with a new list of A and C already fail on
    // the identifiers; with A and B again, the options decide. An edit counts as an empty list, so
    // a register that gains options leads to a rebuild.
    for (int i = 0; sameRows && i < basicRowFrames.size(); ++i) {
        sameRows = RowOptions(basicRowFrames.at(i)) == TranslatedOptions(basicRowRegisters.at(i));
    }
    if (sameRows) {
        RefreshBasicRows();
    } else {
        ReleaseBasicRows();
        BuildBasicRows();
    }
    basicShowing = false;
}

// Stores a value reported by a row. False is returned just for a refused value; reports during the
// build, a null row and a register not writable now return true and store nothing.
bool TFrameConfigurationScreen::SetBasicValue(const std::shared_ptr<RegisterIdentification>& row,
                                              int64_t value)
{
    if (basicBuilding || !row) {
        return true;
    }
    const QString id = row->GetUniqueIdentifier();
    if (!RL::IsWritable(id)) {
        // Nothing to refuse to the user: the row takes no typing; the cache and the row stay as read.
        BasicConfigurationShow();
        return true;
    }
    // Anything other than Refused counts as taken, so the code below reads the cache to learn
    // which value is actually held.
    const bool taken =
        TFrameBasicConfiguration::ApplyValue(id, value) != TFrameBasicConfiguration::TApplyResult::Refused;
    if (!taken) {
        // The message names the parameter; the user stays on this page with the row showing the kept value.
        ShowMessage(CBasicRows::RefusalMessage(id, value), QString());
    } else {
        const int64_t cached = RL::GetValue(id);
        // Compared with the value read from the device: read 5 and cached 7 marks a change, while
        // cached 5 leaves valuesChanged as it was, since an earlier change may have set it.
        if (cached != RL::GetReadValue(id)) {
            valuesChanged = true;
        }
        (void)RL::RunAfterWriteRule(RL::FindRegister(id)->GetSpecialDependency().GetAfterWriteRule(), cached,
                                    true);
    }
    // Runs after the after-write rule, so the page also shows what the rule changed. It may
    // release the reporting row, so the code after it uses neither the row nor its widgets.
    BasicConfigurationShow();
    return taken;
}

bool TFrameConfigurationScreen::SetBasicText(const std::shared_ptr<RegisterIdentification>& row,
                                             const QString& text)
{
    if (basicBuilding || !row) {
        return true;
    }
    const QString id = row->GetUniqueIdentifier();
    if (!RL::IsWritable(id)) {
        BasicConfigurationShow();
        return true;
    }
    // Taken before the write, as a composed text is judged by what is shown: entering the text
    // already there leaves valuesChanged alone.
    const QString before = ShownText(id, false);
    QString error;
    // A text the device cannot hold whole is refused, not cut: the page would show one text and the
    // device get another.
    const bool taken =
        RL::ComposedTextFits(id, text, &error) && RL::SetComposedText(id, text, &error) == RL::kConversionOk;
    // Either call can fill the error text. When the text does not fit, SetComposedText is not
    // reached and the stored text stays as it was.
    if (!taken) {
        ShowMessage(error, QString());
    } else if (ShownText(id, false) != before) {
        valuesChanged = true;
    }
    BasicConfigurationShow();
    return taken;
}
