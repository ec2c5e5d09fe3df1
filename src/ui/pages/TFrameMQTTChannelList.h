// The MQTT channels of a list page: one row per channel and the add/delete-all row with the counter.
// Channels live in the value cache (five registers each, numbered by channel); the editors open
// through the page's pop-up owner. Main thread.
#pragma once

#include <functional>

#include <QtCore/QList>
#include <QtWidgets/QFrame>

#include "model/CustomProperties.h"
#include "session/CMqttChannels.h"

class QFrame;
class QVBoxLayout;
class TFrameAddOrDeleteChannel;
class TFrameMQTTChannel;
class TPopupEditorOwner;

class TFrameMQTTChannelList : public QFrame
{
    Q_OBJECT

public:
    TFrameMQTTChannelList(QWidget* owner, TPopupEditorOwner* editors, const CustomProperties& properties,
                          int moduleNumber);

    /// Counts the channels in the cache, shows them and stores the count.
    void Build();
    void SetMqttChannel(int channelIndex, const MQTT_Channel& channel);
    void EditMQTTChannel(int channelIndex);
    void DeleteMQTTChannel(int channelIndex);
    void DeleteAllMqttChannels();
    /// The add button: the editor for a new channel while there is room for one.
    void btnAddChannelClick();

    int ChannelCount() const { return static_cast<int>(channelRows.size()); }

    /// Called with the count after each change: the page shows its channel header by it.
    std::function<void(int)> countChanged;

    QList<TFrameMQTTChannel*> channelRows;
    TFrameAddOrDeleteChannel* addRow = nullptr;

private:
    TFrameMQTTChannel* MakeRow(int channelIndex, const MQTT_Channel& channel);
    void RetagRows();
    void Changed();

    TPopupEditorOwner* m_editors = nullptr;
    CustomProperties m_properties;
    int m_module = 0;
    QVBoxLayout* m_layout = nullptr;
};
