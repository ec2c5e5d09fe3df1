/*
 * Keeps the channel rows on screen in step with the channel registers in the cache. A row's place
 * in channelRows is its channel index and the list's size is the channel count, so the order in
 * which cache and list are updated matters. Loading, setting and deleting channels all finish in
 * Changed, which renumbers the rows, refreshes the add row and notifies the page.
 */
#include "ui/pages/TFrameMQTTChannelList.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"
#include "ui/pages/TFrameAddOrDeleteChannel.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace {
constexpr int kTextAddChannel = 171;
constexpr int kTextDeleteAll = 174;
} // namespace

TFrameMQTTChannelList::TFrameMQTTChannelList(QWidget* owner, TPopupEditorOwner* editors,
                                             const CustomProperties& properties, int moduleNumber)
    : QFrame(owner)
    , m_editors(editors)
    , m_properties(properties)
    , m_module(moduleNumber)
{
    setObjectName(QStringLiteral("pnlChannelRows"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 10, 1, 0);
    m_layout->setSpacing(0);
    addRow = new TFrameAddOrDeleteChannel(this, CTranslationController::GetText(kTextAddChannel),
                                          CTranslationController::GetText(kTextDeleteAll));
    m_layout->addWidget(addRow);
    connect(addRow->btnAdd, &QPushButton::clicked, this, &TFrameMQTTChannelList::btnAddChannelClick);
    connect(addRow->btnDelete, &QPushButton::clicked, this, &TFrameMQTTChannelList::DeleteAllMqttChannels);
}

// Expects an empty list, as it adds rows without removing earlier ones.
void TFrameMQTTChannelList::Build()
{
    const int count = CMqttChannels::CountChannels(m_properties, m_module);
    for (int i = 0; i < count; ++i) {
        TFrameMQTTChannel* row = MakeRow(i, CMqttChannels::ReadChannel(m_properties, m_module, i));
        // The add row is already in the layout, so inserting at i keeps it last: three channels
        // take places 0 to 2 and it moves to 3.
        m_layout->insertWidget(i, row);
        channelRows.append(row);
    }
    CMqttChannels::StoreCount(m_properties, m_module, count);
    Changed();
}

// The caller must put the returned row into the layout and into channelRows. A click on an
// unlisted row yields index -1, which the edit and delete methods ignore.
TFrameMQTTChannel* TFrameMQTTChannelList::MakeRow(int channelIndex, const MQTT_Channel& channel)
{
    auto* row = new TFrameMQTTChannel(this, channel.Tag, QString::number(channel.Register),
                                      QString::number(channel.OutputFormat),
                                      CMqttChannels::AllowsWriting(m_properties, channel));
    row->setProperty("tag", channelIndex);
    // The handlers read the row's current place: deleting a channel moves the rows after it up.
    connect(row->editButton, &QToolButton::clicked, this,
            [this, row] { EditMQTTChannel(static_cast<int>(channelRows.indexOf(row))); });
    connect(row->deleteButton, &QToolButton::clicked, this,
            [this, row] { DeleteMQTTChannel(static_cast<int>(channelRows.indexOf(row))); });
    return row;
}

void TFrameMQTTChannelList::RetagRows()
{
    for (int k = 0; k < channelRows.size(); ++k) {
        channelRows[k]->setProperty("tag", k);
        channelRows[k]->editButton->setProperty("tag", k);
        channelRows[k]->deleteButton->setProperty("tag", k);
    }
}

// Call it once channelRows has its new content, because tags, counter and button state derive from
// it. The callback comes last and so sees the finished state.
void TFrameMQTTChannelList::Changed()
{
    RetagRows();
    addRow->SetCount(ChannelCount());
    addRow->btnAdd->setEnabled(ChannelCount() < m_properties.GetMaxNumChannels());
    if (countChanged) {
        countChanged(ChannelCount());
    }
}

// An index below the count replaces, the count itself appends and others are ignored, so no gap
// can arise: with three channels, 0 to 2 replace, 3 appends and 4 does nothing.
void TFrameMQTTChannelList::SetMqttChannel(int channelIndex, const MQTT_Channel& channel)
{
    if (channelIndex < 0 || channelIndex > ChannelCount()) {
        return;
    }
    CMqttChannels::WriteChannel(m_properties, m_module, channelIndex, channel);
    if (channelIndex == ChannelCount()) {
        TFrameMQTTChannel* row = MakeRow(channelIndex, channel);
        m_layout->insertWidget(channelIndex, row);
        channelRows.append(row);
    } else {
        TFrameMQTTChannel* row = channelRows.at(channelIndex);
        row->lblTag->setText(channel.Tag);
        row->lblRegister->setText(QString::number(channel.Register));
        row->lblType->setText(CMqttChannels::OutputFormatName(channel.OutputFormat));
        row->SetAllowWriting(CMqttChannels::AllowsWriting(m_properties, channel));
    }
    CMqttChannels::StoreCount(m_properties, m_module, ChannelCount());
    Changed();
}

void TFrameMQTTChannelList::EditMQTTChannel(int channelIndex)
{
    if (m_editors == nullptr || channelIndex < 0 || channelIndex >= ChannelCount()) {
        return;
    }
    m_editors->ShowMqttChannelEditor(channelIndex, CMqttChannels::ReadChannel(m_properties, m_module, channelIndex));
}

void TFrameMQTTChannelList::DeleteMQTTChannel(int channelIndex)
{
    if (channelIndex < 0 || channelIndex >= ChannelCount()) {
        return;
    }
    // Taking the row out lowers ChannelCount() at once, hence the plus one for DeleteChannel
    // below: with four rows, three remain and the old count, 4, is passed.
    TFrameMQTTChannel* row = channelRows.takeAt(channelIndex);
    row->hide();
    row->setParent(nullptr);
    // The call may come from this row's own button, so destruction waits for the event loop;
    // deleting at once would destroy the sender during its signal.
    row->deleteLater();
    CMqttChannels::DeleteChannel(m_properties, m_module, channelIndex, ChannelCount() + 1);
    Changed();
}

void TFrameMQTTChannelList::DeleteAllMqttChannels()
{
    // Runs before the rows go: ChannelCount() is the list's size, so after clear() this loop would
    // reach no channel.
    for (int i = 0; i < ChannelCount(); ++i) {
        CMqttChannels::ClearChannel(m_properties, m_module, i);
    }
    for (TFrameMQTTChannel* row : std::as_const(channelRows)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    channelRows.clear();
    // The device learns that no channel is left with the same send.
    CMqttChannels::StoreCount(m_properties, m_module, 0);
    Changed();
}

void TFrameMQTTChannelList::btnAddChannelClick()
{
    // The count doubles as the new channel's index, the one SetMqttChannel takes as an append.
    if (m_editors != nullptr && ChannelCount() < m_properties.GetMaxNumChannels()) {
        m_editors->ShowNewMqttChannelEditor(ChannelCount(), m_properties);
    }
}
