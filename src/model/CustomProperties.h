// Options of a custom page of the configuration screen (the MQTT channel page among them) and the
// data sources that page offers. Plain value types: copies share their lists; built on the loader
// thread, read-only afterwards.
#pragma once

#include <cstdint>

#include <QtCore/QString>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

/// One data source that an MQTT channel may publish.
class SourceChannelMQTT
{
public:
    SourceChannelMQTT(QString tag, SharedList<RegisterIdentification> registers);

    QString GetTag() const { return m_tag; }
    SharedList<RegisterIdentification> GetRegisters() const { return m_registers; }

private:
    QString m_tag;
    SharedList<RegisterIdentification> m_registers;
};

/// CustomScreenType is empty for an ordinary page and "MQTTCHANNELS" for the MQTT channel page.
class CustomProperties
{
public:
    CustomProperties();
    CustomProperties(QString customScreenType, uint8_t maxNumChannels, bool bottomActionButton,
                     bool deleteButton, QString numChannels, bool writingInfo,
                     SharedList<SourceChannelMQTT> sources, QString mqttVarTags, QString mqttVarCtrl,
                     QString mqttVarScr, QString mqttVarFormatIn, QString mqttVarFormatOut,
                     bool mqttVarDppoOut);

    QString GetCustomScreenType() const { return m_customScreenType; }
    uint8_t GetMaxNumChannels() const { return m_maxNumChannels; }
    bool GetBottomActionButton() const { return m_bottomActionButton; }
    bool GetDeleteButton() const { return m_deleteButton; }
    QString GetNumChannels() const { return m_numChannels; }
    bool GetWritingInfo() const { return m_writingInfo; }
    SharedList<SourceChannelMQTT> GetSources() const { return m_sources; }
    QString GetMQTTVarTags() const { return m_mqttVarTags; }
    QString GetMQTTVarCtrl() const { return m_mqttVarCtrl; }
    QString GetMQTTVarScr() const { return m_mqttVarScr; }
    QString GetMQTTVarFormatIn() const { return m_mqttVarFormatIn; }
    QString GetMQTTVarFormatOut() const { return m_mqttVarFormatOut; }
    bool GetMQTTVarDppoOut() const { return m_mqttVarDppoOut; }

private:
    QString m_customScreenType;
    uint8_t m_maxNumChannels = 0;
    bool m_bottomActionButton = false;
    bool m_deleteButton = false;
    QString m_numChannels;
    bool m_writingInfo = false;
    SharedList<SourceChannelMQTT> m_sources;
    QString m_mqttVarTags;
    QString m_mqttVarCtrl;
    QString m_mqttVarScr;
    QString m_mqttVarFormatIn;
    QString m_mqttVarFormatOut;
    bool m_mqttVarDppoOut = false;
};
