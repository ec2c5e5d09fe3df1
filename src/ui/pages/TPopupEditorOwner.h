// Between the list pages, their pop-up editors and the configuration screen that hosts both: the
// editors open through it and hand their results to it, which passes them to the current list page.
// Main thread.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/CustomProperties.h"
#include "session/CMqttChannels.h"
#include "session/CTimePrograms.h"

class TPopupEditorOwner
{
public:
    TPopupEditorOwner() = default;
    TPopupEditorOwner(const TPopupEditorOwner&) = default;
    TPopupEditorOwner& operator=(const TPopupEditorOwner&) = default;
    virtual ~TPopupEditorOwner() = default;

    /// The program editor's Apply: program index, name and every step record.
    virtual void UpdateProgram(int programIndex, const QString& name, const QList<Step_Info>& steps) = 0;
    /// The channel editor's Apply.
    virtual void UpdateMqttChannel(int channelIndex, const MQTT_Channel& channel) = 0;
    /// Closes the pop-up window the editor is in.
    virtual void CloseAuxForm() = 0;

    // What the list pages ask for (the editors open modally; the calls return when they close).
    virtual void ShowProgramEditor(int programIndex, const QString& name, const QList<Step_Info>& steps)
    {
        (void)programIndex, (void)name, (void)steps;
    }
    virtual void ShowNewProgramEditor(int programIndex) { (void)programIndex; }
    virtual void ShowMqttChannelEditor(int channelIndex, const MQTT_Channel& channel)
    {
        (void)channelIndex, (void)channel;
    }
    virtual void ShowNewMqttChannelEditor(int channelIndex, const CustomProperties& properties)
    {
        (void)channelIndex, (void)properties;
    }
    /// The device's program names, and one of them replaced.
    virtual QStringList ProgramNames() const { return {}; }
    virtual void SetProgramName(int programIndex, const QString& name) { (void)programIndex, (void)name; }
};
