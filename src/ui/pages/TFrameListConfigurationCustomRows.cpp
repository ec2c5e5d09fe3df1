// The list page's time programs, MQTT channels and tools column.
#include "ui/pages/TFrameListConfiguration.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "logic/CValueToText.h"
#include "ui/dialogs/TDialog.h"
#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TFrameListTools.h"
#include "ui/pages/TFrameMQTTChannelList.h"
#include "ui/pages/TFrameProgramList.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace {
const QString kChannelsScreen = QStringLiteral("MQTTCHANNELS");
const QString kProgramsScreen = QStringLiteral("RTS");
} // namespace

// The screen type picks at most one custom list. It goes in at count - 1, ahead of the layout's
// last item: in a layout of 5 items it takes index 4 and the last item moves to 5. Another screen
// type gets neither list, so the methods that use them test the pointers first.
void TFrameListConfiguration::BuildCustomRows()
{
    const QString type = customProperties.GetCustomScreenType();
    if (type == kChannelsScreen) {
        channelList = new TFrameMQTTChannelList(m_rowArea, m_popupOwner, customProperties, moduleNumber);
        // Set before Build, so that a count reported while the list is being built already shows
        // or hides the panel.
        channelList->countChanged = [this](int count) { pnlMQTTChannels->setVisible(count > 0); };
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, channelList);
        channelList->Build();
        return;
    }
    pnlMQTTChannels->setVisible(false);
    if (type != kProgramsScreen) {
        return;
    }
    programList = new TFrameProgramList(m_rowArea, m_popupOwner);
    m_rowLayout->insertWidget(m_rowLayout->count() - 1, programList);
    programList->Build(
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice()).GetRTS());
}

int TFrameListConfiguration::RowInsertPosition() const
{
    // Register rows, made as they come into view or refilled, stay above the program rows.
    const int programs = programList != nullptr ? m_rowLayout->indexOf(programList) : -1;
    // indexOf gives -1 for a widget not in the layout, and the row then goes ahead of the last
    // item. With the program list at index 6, the new row takes 6 and the list moves on to 7.
    return programs >= 0 ? programs : m_rowLayout->count() - 1;
}

// Returns true only when the program list took the program. Without a list the call fails
// silently; a refusal is logged and shown with the same text, and the caller waits until the
// dialog is closed.
bool TFrameListConfiguration::SetProgram(int programIndex, const QString& name, const QList<Step_Info>& steps)
{
    QString error;
    if (programList == nullptr) {
        return false;
    }
    if (!programList->SetProgram(programIndex, name, steps, &error)) {
        if (m_log) {
            m_log(error);
        }
        TDialog dialog(this, false, 3, 1);
        dialog.SetTexts(QStringLiteral("Orvalis"), error, QStringLiteral("ok"));
        (void)dialog.exec();
        return false;
    }
    return true;
}

void TFrameListConfiguration::SetMqttChannel(int channelIndex, const MQTT_Channel& channel)
{
    if (channelList != nullptr) {
        channelList->SetMqttChannel(channelIndex, channel);
    }
}

void TFrameListConfiguration::DeleteAllMqttChannels()
{
    if (channelList != nullptr) {
        channelList->DeleteAllMqttChannels();
    }
}

void TFrameListConfiguration::BuildTools()
{
    tools = new TFrameListTools(pnlRight, pnlModules, lblLink);
    // pnlRight must already have a QVBoxLayout, as the cast is not checked; index 0 puts the tools
    // above whatever the panel holds.
    static_cast<QVBoxLayout*>(pnlRight->layout())->insertWidget(0, tools);
    tools->SelectFaceplate(deviceFamily, m_fontName);
    tools->editModulesRequested = [this] {
        if (m_host != nullptr) {
            m_host->EditModules();
        }
    };
    tools->rampSoakRequested = [this] {
        ApplyEdits(false, 0, true, false);
        if (m_host != nullptr) {
            m_host->ShowRampSoakEditor();
        }
    };
}

void TFrameListConfiguration::HighlightRegisterRow(const QString& mnemonic)
{
    for (TFrameRegisterList* row : std::as_const(rowFrames)) {
        if (row != nullptr && row->lblMnemonic->text() == mnemonic) {
            row->pnlValue->setProperty("highlighted", true);
            // A style sheet selector on a dynamic property is evaluated when the widget is
            // polished, so without this pair the new mark might not be seen.
            row->pnlValue->style()->unpolish(row->pnlValue);
            row->pnlValue->style()->polish(row->pnlValue);
            // Lets the mark be painted at once. Handling events can change rowFrames, so the loop
            // must not go on after this.
            QCoreApplication::processEvents();
            return;
        }
    }
}

// A mark goes only when the cached value equals the read value: 250 against 250 clears it, 250
// against 240 keeps it.
void TFrameListConfiguration::ClearConfirmedMarks()
{
    for (int index = 0; index < rowFrames.size(); ++index) {
        TFrameRegisterList* row = rowFrames.at(index);
        if (row == nullptr || !row->pnlValue->property("highlighted").toBool()) {
            continue;
        }
        const QString id = RowRegisterId(index);
        const int64_t value = CRegistersLogicController::GetValue(id);
        // Two missing values would compare equal, so NoValue is ruled out first and such a row
        // keeps its mark.
        if (id.isEmpty() || value == CRegistersLogicController::NoValue ||
            value != CRegistersLogicController::GetReadValue(id)) {
            continue;
        }
        row->pnlValue->setProperty("highlighted", false);
        row->pnlValue->style()->unpolish(row->pnlValue);
        row->pnlValue->style()->polish(row->pnlValue);
    }
}

void TFrameListConfiguration::PreviewOnFaceplate(const QString& mnemonic, const QString& uniqueIdentifier,
                                                 bool useStringRepresentation)
{
    if (tools == nullptr) {
        return;
    }
    // Working out the display text can take a moment on a large description: the hourglass meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The value shown in the row, as the device would show it; the cache is left as it was.
    const int64_t cached = CRegistersLogicController::GetValue(uniqueIdentifier);
    const int64_t shown = GetRegisterValue(uniqueIdentifier);
    // NoValue comes back for a row not made yet and for file and text registers; the text is then
    // worked out from what the cache holds.
    if (shown != CRegistersLogicController::NoValue) {
        CRegistersLogicController::SetValue(uniqueIdentifier, shown);
    }
    const QString text =
        CRegistersLogicController::GetDisplayText(uniqueIdentifier, useStringRepresentation, false);
    // Puts back the value taken before the preview. It must come after GetDisplayText, which is
    // meant to see the row's value.
    CRegistersLogicController::SetValue(uniqueIdentifier, cached);
    if (cached != CRegistersLogicController::GetReadValue(uniqueIdentifier) && m_host != nullptr) {
        m_host->MarkValuesChanged();
    }
    tools->PreviewOnFaceplate(mnemonic, text);
}
