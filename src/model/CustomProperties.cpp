/*
 * Constructors of the custom page options and their data sources, which move texts and lists into
 * the members. The default constructor supplies an empty source list, while the full one stores
 * the list as passed, so a null stays null there.
 */
#include "model/CustomProperties.h"

#include <utility>

SourceChannelMQTT::SourceChannelMQTT(QString tag, SharedList<RegisterIdentification> registers)
    : m_tag(std::move(tag))
    , m_registers(std::move(registers))
{
}

CustomProperties::CustomProperties()
    : m_sources(MakeSharedList<SourceChannelMQTT>())
{
}

// The five mqttVar texts stand side by side and share one type, so a swapped pair compiles; keep
// to the declared order.
CustomProperties::CustomProperties(QString customScreenType, uint8_t maxNumChannels, bool bottomActionButton,
                                   bool deleteButton, QString numChannels, bool writingInfo,
                                   SharedList<SourceChannelMQTT> sources, QString mqttVarTags,
                                   QString mqttVarCtrl, QString mqttVarScr, QString mqttVarFormatIn,
                                   QString mqttVarFormatOut, bool mqttVarDppoOut)
    : m_customScreenType(std::move(customScreenType))
    , m_maxNumChannels(maxNumChannels)
    , m_bottomActionButton(bottomActionButton)
    , m_deleteButton(deleteButton)
    , m_numChannels(std::move(numChannels))
    , m_writingInfo(writingInfo)
    , m_sources(std::move(sources))
    , m_mqttVarTags(std::move(mqttVarTags))
    , m_mqttVarCtrl(std::move(mqttVarCtrl))
    , m_mqttVarScr(std::move(mqttVarScr))
    , m_mqttVarFormatIn(std::move(mqttVarFormatIn))
    , m_mqttVarFormatOut(std::move(mqttVarFormatOut))
    , m_mqttVarDppoOut(mqttVarDppoOut)
{
}
