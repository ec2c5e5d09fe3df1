// The list page's editing: reading the rows back and applying their values to the value cache.

#include <QtCore/QScopeGuard>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include "logic/CComposedRegisters.h"
#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"

int64_t TFrameListConfiguration::GetRegisterValue(const QString& id) const
{
    const TFrameRegisterList* row = nullptr;
    for (const TFrameRegisterList* candidate : rowFrames) {
        if (candidate != nullptr && candidate->registerId == id) {
            row = candidate;
            break;
        }
    }
    // A row not made yet shows the cached value: no change either.
    if (row == nullptr) {
        return CRegistersLogicController::NoValue;
    }
    if (row->hasOptions) {
        return CEditApplication::ValueOfOption(id, row->cbbTeste->currentIndex());
    }
    if (row->property("fileRegister").toBool()) {
        return CRegistersLogicController::NoValue;
    }
    if (row->textRegister) {
        // A composed text goes to its components; the register itself has no number to compare.
        const QString text = row->edtValue->text();
        if (text != CRegistersLogicController::GetDisplayText(id, false, false)) {
            // A text the device cannot hold whole is refused, not cut: the row would show one text and
            // the device get another.
            QString refusal;
            if (!CRegistersLogicController::ComposedTextFits(id, text, &refusal)) {
                m_textRefusal = refusal;
                m_textRefusalMnemonic =
                    CRegistersLogicController::FindRegister(id)->GetInformation()->GetMnemonic();
            } else {
                (void)CRegistersLogicController::SetComposedText(id, text);
            }
        }
        return CRegistersLogicController::NoValue;
    }
    if (row->valueType == CRegisterRows::kValueHour) {
        return CEditApplication::ValueOfTimeText(row->edtTime->text());
    }
    return CEditApplication::ValueOfNumberText(id, row->edtValue->text());
}

int TFrameListConfiguration::LoadFileRegister(const QString& id, const QString& path, QString* message)
{
    const bool rack = CConfigurationController::GetCurrentDevice().HasRack();
    return CEditApplication::LoadFileRegister(id, path, rack ? moduleNumber : 0, message);
}

bool TFrameListConfiguration::RefuseNumberText(const QString& id, const QString& text)
{
    constexpr int kTextNotANumber = 3628; // [TEXT], [PARAM], [SEP]
    if (m_applying || m_host == nullptr) {
        return false;
    }
    m_applying = true;
    m_host->SetApplying(true);
    const auto done = qScopeGuard([this] {
        m_applying = false;
        m_host->SetApplying(false);
    });
    if (!m_quietValidation) {
        m_host->SetPageBusy(false, QString());
        m_host->ShowPageMessage(
            CTranslationController::GetText(kTextNotANumber)
                .replace(QStringLiteral("[TEXT]"), text.trimmed())
                .replace(QStringLiteral("[PARAM]"), CRegistersLogicController::ParameterText(id))
                .replace(QStringLiteral("[SEP]"), CNumberText::DecimalSeparator()),
            CRegistersLogicController::FindRegister(id)->GetInformation()->GetMnemonic());
    }
    if (interfaceScreen) {
        m_host->FillRegisterList(interfaceScreen->GetRegisters(), false);
    }
    return false;
}

bool TFrameListConfiguration::ApplyEdits(bool rescale, int indexDifference, bool refill,
                                         bool decimalPointChange)
{
    // The configuration screen's own decimal-point rescale changes nothing, so the index difference
    // of a decimal-point choice has nothing to do here.
    (void)rescale;
    (void)indexDifference;
    if (busy || m_applying || !interfaceScreen || !interfaceScreen->GetRegisters() ||
        interfaceScreen->GetRegisters()->isEmpty()) {
        return true;
    }
    m_applying = true;
    if (m_host != nullptr) {
        m_host->SetApplying(true);
    }
    const auto done = qScopeGuard([this] {
        m_applying = false;
        if (m_host != nullptr) {
            m_host->SetApplying(false);
        }
    });
    auto shown = MakeSharedList<RegisterIdentification>();
    for (const QString& id : std::as_const(m_rowIds)) {
        shown->append(std::make_shared<RegisterIdentification>(id));
    }
    m_textRefusal.clear();
    const CEditApplication::TApplication application = CEditApplication::StoreEditedValues(
        shown, [this](const QString& id) { return GetRegisterValue(id); }, decimalPointChange);
    if (!m_textRefusal.isEmpty()) {
        if (!m_quietValidation && m_host != nullptr) {
            m_host->SetPageBusy(false, QString());
            m_host->ShowPageMessage(m_textRefusal, m_textRefusalMnemonic);
        }
        if (m_host != nullptr) {
            // The refused row shows the text the register holds again.
            m_host->FillRegisterList(interfaceScreen->GetRegisters(), false);
        }
        return false;
    }
    if (!application.changed) {
        return true;
    }
    if (!application.validation.ok && !m_quietValidation && m_host != nullptr) {
        m_host->SetPageBusy(false, QString());
        m_host->ShowPageMessage(application.validation.message, application.validation.mnemonic);
    }
    if (m_host != nullptr && (refill || !application.stored)) {
        // The rows show the cache again: the stored values in their canonical form, or the old ones.
        m_host->FillRegisterList(interfaceScreen->GetRegisters(), false);
    }
    if (m_host != nullptr && application.stored) {
        m_host->MarkValuesChanged();
        m_host->UpdateTabs();
    }
    return application.validation.ok;
}
