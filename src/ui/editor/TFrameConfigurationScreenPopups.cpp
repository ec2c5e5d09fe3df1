// The configuration screen's pop-up editors: the time-program and MQTT channel editors of its list
// pages, opened in the shared pop-up window, and their results passed to the current list page.
#include "ui/editor/TFrameConfigurationScreen.h"

#include <QtWidgets/QTabBar>

#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/pages/TFrameAddMQTTChannelScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFExternalModules.h"
#include "ui/pages/TFrameAddProgramScreen.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameListTools.h"
#include "ui/pages/TFrameMQTTChannelList.h"
#include "ui/pages/TFrameProgramList.h"

// The pop-up host lives on the stack and exec() returns once the window is closed, so an editor
// must be fully set up before it is passed in here. While the pop-up runs, FormAux gives
// HideAuxForm and the tool frames access to this host.
void TFrameConfigurationScreen::RunPopupEditor(QWidget* frame)
{
    TFormAux host(this);
    FormAux = &host;
    host.HostFrame(frame);
    host.exec();
    // The host ends with this function, so FormAux must not go on naming it. The comparison leaves
    // alone a different value that was put there while exec() was running.
    if (FormAux == &host) {
        FormAux = nullptr;
    }
}

void TFrameConfigurationScreen::CloseAuxForm() { TFormAux::CloseAuxForm(); }

void TFrameConfigurationScreen::HideAuxForm()
{
    if (FormAux != nullptr) {
        FormAux->hide();
    }
}

void TFrameConfigurationScreen::ShowProgramEditor(int programIndex, const QString& name,
                                                  const QList<Step_Info>& steps)
{
    RunProgramEditor(programIndex, name, steps, true);
}

// Shared by the editors for existing and new programs, which differ in where name and steps come
// from and in the flag. The setters come before RunPopupEditor because that call returns after the
// editing is over.
void TFrameConfigurationScreen::RunProgramEditor(int programIndex, const QString& name,
                                                 const QList<Step_Info>& steps, bool existing)
{
    auto* editor = new TFrameAddProgramScreen(this, name, steps);
    editor->SetOwnerScreen(this);
    editor->SetTag(programIndex);
    editor->SetEditsExistingProgram(existing);
    RunPopupEditor(editor);
}

// A new program does not start blank: the editor is filled with the steps read for this index and
// the name found in programNames, and is told that it does not edit an existing program.
void TFrameConfigurationScreen::ShowNewProgramEditor(int programIndex)
{
    const RTSInformation rts =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice()).GetRTS();
    // The steps are read as the program rows read them: the minutes keep their fraction.
    RunProgramEditor(programIndex, CTimePrograms::ProgramName(programNames, programIndex),
                     CTimePrograms::ReadProgramSteps(rts, programIndex), false);
}

// The source channels come from the list page shown; without a page the editor is given a null
// list. ShowNewMqttChannelEditor gets its properties from the caller and needs no page.
void TFrameConfigurationScreen::ShowMqttChannelEditor(int channelIndex, const MQTT_Channel& channel)
{
    const SharedList<SourceChannelMQTT> sources =
        currentListPage != nullptr ? currentListPage->customProperties.GetSources() : nullptr;
    auto* editor = new TFrameAddMQTTChannelScreen(this, channel, sources);
    editor->SetConfigurationScreen(this);
    editor->SetTag(channelIndex);
    RunPopupEditor(editor);
}

void TFrameConfigurationScreen::ShowNewMqttChannelEditor(int channelIndex, const CustomProperties& properties)
{
    auto* editor = new TFrameAddMQTTChannelScreen(this, properties);
    editor->SetConfigurationScreen(this);
    editor->SetTag(channelIndex);
    RunPopupEditor(editor);
}

// The result goes to the list page that is current at this moment; without one it is dropped.
void TFrameConfigurationScreen::UpdateProgram(int programIndex, const QString& name, const QList<Step_Info>& steps)
{
    if (currentListPage != nullptr) {
        (void)currentListPage->SetProgram(programIndex, name, steps);
    }
}

void TFrameConfigurationScreen::UpdateMqttChannel(int channelIndex, const MQTT_Channel& channel)
{
    if (currentListPage != nullptr) {
        currentListPage->SetMqttChannel(channelIndex, channel);
    }
}

// ShowNewProgramEditor takes its names from this list. With ten entries, index 9 is stored, while
// 10 or -1 changes nothing.
void TFrameConfigurationScreen::SetProgramName(int programIndex, const QString& name)
{
    // Names beyond the device's ten are shown, not kept.
    if (programIndex >= 0 && programIndex < programNames.size()) {
        programNames[programIndex] = name;
    }
}

void TFrameConfigurationScreen::btnAddProgramClick()
{
    if (currentListPage != nullptr && currentListPage->programList != nullptr) {
        currentListPage->programList->btnAddProgramClick();
    }
}

void TFrameConfigurationScreen::btnAddChannelClick()
{
    if (currentListPage != nullptr && currentListPage->channelList != nullptr) {
        currentListPage->channelList->btnAddChannelClick();
    }
}

void TFrameConfigurationScreen::btnDeleteAllChannelsClick()
{
    if (currentListPage != nullptr) {
        currentListPage->DeleteAllMqttChannels();
    }
}

// The callbacks keep a plain pointer to this screen, so it has to outlive the page's tools. The
// pop-up owner is set before the early return, so that a page without tools gets it too.
void TFrameConfigurationScreen::ConnectListPageTools(TFrameListConfiguration& listPage)
{
    listPage.SetPopupEditorOwner(this);
    if (listPage.tools == nullptr) {
        return;
    }
    // mainForm is tested when the log is asked for, not when the callback is set.
    listPage.tools->showLogRequested = [this] {
        if (mainForm) {
            mainForm->ActShowLogExecute();
        }
    };
    listPage.tools->selectedTileChanged = [this](int tile) { SetSelectedModuleTile(tile); };
    listPage.tools->slotChosen = [this](int slot) { ShowModuleSlotPage(slot); };
}

// Finds the cycles page by the slot number on its badge, with hidden tabs and hidden badges left
// out. If slot 3 is on the badge of page 4, position becomes 4; with no match it stays 0, the
// first page.
void TFrameConfigurationScreen::ShowModuleSlotPage(int slot)
{
    SelectConfigPage(kCyclesPage);
    if (cyclesPage == nullptr) {
        return;
    }
    int position = 0;
    for (int k = 0; k < cyclesPage->PageCount(); ++k) {
        const TFrameScreenPager::TPage& page = cyclesPage->Page(k);
        if (page.tabVisible && page.badgeVisible && page.badge == QString::number(slot)) {
            position = k;
            break;
        }
    }
    cyclesPage->SetActivePageIndex(position);
    // Pager and tab bar share one index, so hidden pages count in position as well.
    if (tabPagerButtons != nullptr && position < tabPagerButtons->count()) {
        tabPagerButtons->setCurrentIndex(position);
    }
}

// Does nothing unless the page has tools, the device has a rack and the modules window exists,
// since the tiles are drawn from that window's rack.
void TFrameConfigurationScreen::ShowModuleTilesOf(TFrameListConfiguration* page)
{
    if (page == nullptr || page->tools == nullptr || !hasRack || !mainForm ||
        mainForm->FormExternalModules() == nullptr) {
        return;
    }
    page->tools->ShowModuleTiles(mainForm->FormExternalModules()->Rack(), selectedModuleTile);
}
