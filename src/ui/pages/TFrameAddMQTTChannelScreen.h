// The MQTT channel editor, shown in the pop-up window: a new channel or an existing one, with its tag,
// source, register (picked among the sources' registers or typed), sending type and output format.
// Nothing is written before Apply, which hands the channel to the owner. Main thread.
#pragma once

#include <QtWidgets/QFrame>

#include "model/CustomProperties.h"
#include "session/CMqttChannels.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPopupEditorOwner;

class TFrameAddMQTTChannelScreen : public QFrame
{
    Q_OBJECT

public:
    /// A new channel on a screen with these custom properties.
    TFrameAddMQTTChannelScreen(QWidget* owner, const CustomProperties& properties);
    /// An existing channel; sources: the screen's MQTT sources.
    TFrameAddMQTTChannelScreen(QWidget* owner, const MQTT_Channel& channel,
                               const SharedList<SourceChannelMQTT>& sources);

    void SetConfigurationScreen(TPopupEditorOwner* screen) { m_screen = screen; }
    void SetTag(int tag) { m_tag = tag; }
    int Tag() const { return m_tag; }
    void SetTexts(bool newChannel);

    void edtTagKeyPress(QChar& key);
    void edtTagChange();
    void edtRegisterChange();
    void cbSourceItemClick(int index);
    void cbRegsDefaultItemClick(int index);
    void cbOutputFormatItemClick(int index);
    void btnApplyClick();
    void btnCancelClick();

    /// Whether the default-variable row is shown.
    bool IsDefaultVariableRowShown() const;
    bool IsDecimalsRowShown() const;

    QLabel* pnlTitle = nullptr;
    QLabel* lblTag = nullptr;
    QLineEdit* edtTag = nullptr;
    QLabel* pnlParameters = nullptr;
    QLabel* lblSource = nullptr;
    QComboBox* cbSource = nullptr;
    QLabel* lblRegsDefault = nullptr;
    QComboBox* cbRegsDefault = nullptr;
    QLabel* lblRegister = nullptr;
    QLineEdit* edtRegister = nullptr;
    QLabel* lblType = nullptr;
    QComboBox* cbType = nullptr;
    QLabel* lblOutputFormat = nullptr;
    QComboBox* cbOutputFormat = nullptr;
    QLabel* lblOutputDppo = nullptr;
    QComboBox* cbOutputDppo = nullptr;
    /// The value panels around the controls (the tag's is `pnlValue`); a 1 px border while hovered.
    QFrame* pnlValue = nullptr;
    QFrame* pnlSource = nullptr;
    QFrame* pnlRegsDefault = nullptr;
    QFrame* pnlRegister = nullptr;
    QFrame* pnlType = nullptr;
    QFrame* pnlOutputFormat = nullptr;
    QFrame* pnlOutputDppo = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillLists();
    /// The default-variable item of the source's first register, -1 when it has none.
    int FirstItemOfSource(int source) const;
    void ShowRegisterOfItem(int item);
    /// A value panel holding the control; hovering it shows its border.
    QFrame* MakeValuePanel(const QString& name, QWidget* control);
    void SetPanelHovered(QFrame* panel, bool hovered);

    TPopupEditorOwner* m_screen = nullptr;
    SharedList<SourceChannelMQTT> m_sources;
    bool m_decimalsAllowed = false;
    /// An existing channel's decimals, kept while its decimals row is not shown; -1 for a new channel.
    int m_keptDecimals = -1;
    int m_tag = 0;
};
