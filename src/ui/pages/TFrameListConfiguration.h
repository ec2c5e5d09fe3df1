// The list page: the registers of one interface screen as a table of rows (mnemonic, name, value),
// with the custom information column beside it. Setup may run on a worker thread (it touches no
// control); the constructor, BuildPage and the row fills run on the main thread. Owns its rows
// through their panels. A row is made when it first comes near the visible part of the list (or is
// asked for): rows below it are made first, so rows always exist from the top down and keep their
// order on screen and in the focus chain; the rows not made yet are stood in for by their height.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include "comm/CCommunicationOperations.h"
#include "model/CustomProperties.h"
#include "model/InterfaceScreen.h"
#include "model/SharedList.h"

class QLabel;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class TFrameListTools;
class TFrameMQTTChannelList;
class TFrameProgramList;
class TConfigurationPagesHost;
class TFrameRegisterList;
class TPopupEditorOwner;
struct MQTT_Channel;
struct Step_Info;
namespace CEditApplication {
struct TValidation;
}
namespace CSendList {
struct TBlockWrite;
}

class TFrameListConfiguration : public QFrame
{
    Q_OBJECT

public:
    using TRegisterFilter =
        std::function<SharedList<RegisterIdentification>(const SharedList<RegisterIdentification>&)>;
    using TLogSink = std::function<void(const QString&)>;

    /// The right-hand column beside the register table, the gap before it and its margin on the
    /// window's side (so the tiles' right edges show): the tab strip above the table stops where
    /// the table does.
    static constexpr int kRightColumnWidth = 200;
    static constexpr int kColumnSpacing = 8;
    static constexpr int kRightMargin = 8;

    TFrameListConfiguration(QWidget* owner, int deviceFamily);
    ~TFrameListConfiguration() override;

    /// Takes the page's registers: the screen's list through the filter (when the page does not keep
    /// its list whole) and a copy of the screen's custom properties. Touches no control.
    void Setup();
    /// Creates the rows; main thread, once.
    void BuildPage();
    /// The mnemonic column hidden or shown, as the screen asks; main thread (after Setup).
    void ApplyHideMnemonic();

    // Rows, shared with the configuration screen's refill.
    /// Hides the rows shown, releases them once control returns to the event loop, and starts new,
    /// empty row lists.
    void ClearRows();
    /// Replaces the rows by one row per register of the list; the rows in view are made at once, the
    /// others as they scroll into view.
    void BuildRows(const SharedList<RegisterIdentification>& registers, bool favorite);
    /// Shows the cache's value of row i again (the register of row i is unchanged); a row not made
    /// yet takes the value when it is made.
    void RefreshRegisterRow(int index);
    int RowCount() const { return static_cast<int>(m_rowIds.size()); }
    /// Row i, made now (with the rows above it) when it was not yet.
    TFrameRegisterList* Row(int index) const;
    /// Row i when it has been made, else null; makes nothing.
    TFrameRegisterList* MadeRow(int index) const;
    /// The register of row i, made or not.
    QString RowRegisterId(int index) const;
    /// Points row i at another register without remaking it; the caller refreshes the row.
    void SetRowRegisterId(int index, const QString& uniqueIdentifier);

    /// The configuration screen's services: the register filter, the font of the mnemonics, the log.
    void SetRegisterFilter(TRegisterFilter filter) { m_filter = std::move(filter); }
    void SetFontName(const QString& fontName) { m_fontName = fontName; }
    void SetLogSink(TLogSink sink) { m_log = std::move(sink); }
    /// The file chooser of file rows: called with the row index.
    void SetSearchHandler(std::function<void(int)> handler) { m_search = std::move(handler); }
    void SetConfigurationScreen(TConfigurationPagesHost* host) { m_host = host; }

    // Editing: what the rows show, read back, and applied to the value cache.
    /// The raw value the row of the register shows; the no-value marker when no made row shows it or
    /// its text is no number (never a change then).
    int64_t GetRegisterValue(const QString& uniqueIdentifier) const;
    /// Loads a file into a file register's components: CEditApplication::LoadFileRegister's result,
    /// *message telling why a file was refused.
    [[nodiscard]] int LoadFileRegister(const QString& uniqueIdentifier, const QString& path,
                                       QString* message = nullptr);
    /// Validates and stores every changed value shown on the page; refill shows the cache again. False
    /// when a value was refused (nothing stored then).
    bool ApplyEdits(bool rescale, int indexDifference, bool refill, bool decimalPointChange);
    /// A numeric row's text that is no number in the user's form (pasted, or with another language's
    /// separator): told, and the rows show what the registers hold again. False: nothing was stored.
    bool RefuseNumberText(const QString& uniqueIdentifier, const QString& text);
    void SetQuietValidation(bool quiet) { m_quietValidation = quiet; }

    // Sending.
    /// Writes the changed configuration of the current device.
    void SendToDevice();
    /// Writes the listed registers with their cached values in one configuration session; true on
    /// success. A failure of the write is told at once, or, with `failure`, left there for the caller
    /// to tell.
    bool WriteRegisters(const SharedList<RegisterIdentification>& registers, bool showDialog, bool offline,
                        int* failure = nullptr);
    /// Why the program names of the last write without its own dialog could not be kept (empty when
    /// they were, or when that was told already); the caller tells it. Cleared by the call.
    QString TakeProgramNamesFailure() { return std::exchange(m_programNamesFailure, QString()); }
    void WriteSingleWriteRegisters(const SharedList<RegisterIdentification>& registers, bool offline);
    /// Whether the device could be sent the listed registers and, on a rack, its modules' blocks, with
    /// the values they would be written with; the refusal's message otherwise. Nothing is written.
    CEditApplication::TValidation ValidateSend(const SharedList<RegisterIdentification>& registers) const;

    // The time programs and MQTT channels of the custom pages (built by BuildPage).
    /// The configuration screen, through which the pages' editors open.
    void SetPopupEditorOwner(TPopupEditorOwner* owner) { m_popupOwner = owner; }
    /// The program editor's result: stored, and its row added or renamed; false when nothing was stored.
    bool SetProgram(int programIndex, const QString& name, const QList<Step_Info>& steps);
    void SetMqttChannel(int channelIndex, const MQTT_Channel& channel);
    void DeleteAllMqttChannels();
    TFrameProgramList* programList = nullptr;
    TFrameMQTTChannelList* channelList = nullptr;
    /// The faceplate, module tiles, link and copy buttons of the right-hand column.
    TFrameListTools* tools = nullptr;
    /// Marks the value of the first register row showing the mnemonic (until the mouse leaves it).
    void HighlightRegisterRow(const QString& mnemonic);
    /// Takes the mark off every row whose value the device confirmed it holds (its read value); a row
    /// still refused or out of its limits shows a value the device lacks and keeps it.
    void ClearConfirmedMarks();
    /// The faceplate's displays show the mnemonic and the register's value as the device would show it.
    void PreviewOnFaceplate(const QString& mnemonic, const QString& uniqueIdentifier,
                            bool useStringRepresentation);

    std::shared_ptr<InterfaceScreen> interfaceScreen;
    SharedList<RegisterIdentification> pageRegisters;
    CustomProperties customProperties;
    /// The rows made so far: rows 0 to rowFrames.size() - 1.
    QList<TFrameRegisterList*> rowFrames;
    QList<QFrame*> rowPanels;
    int moduleNumber = 0;
    bool hideMnemonic = false;
    bool keepWhole = false;
    bool noRefill = false;
    bool rampSoakButton = false;
    bool busy = false;
    int deviceFamily = 2;

    QFrame* pnlTableTitles = nullptr;
    QLabel* pnlMnemonic = nullptr;
    QLabel* pnlKey = nullptr;
    QLabel* pnlValue = nullptr;
    QScrollArea* pnlFrames = nullptr;
    QFrame* pnlMQTTChannels = nullptr;
    QFrame* pnlRight = nullptr;
    QFrame* pnlModules = nullptr;
    QFrame* pnlCustomInfo = nullptr;
    QLabel* lblCustom1 = nullptr;
    QLabel* lblCustomInfo1 = nullptr;
    QLabel* lblCustom2 = nullptr;
    QLabel* lblCustomInfo2 = nullptr;
    QLabel* lblLink = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// ValidateSend of a block about to be written: its hidden registers get their defaults in it.
    CEditApplication::TValidation ValidateWrite(CSendList::TBlockWrite& block) const;
    /// Runs a device operation through the host (where the window keeps answering); its result.
    int Communicate(const std::function<int()>& call);
    /// The message of a failed write of the configuration.
    void ShowWriteFailure(int result);
    /// Writes the bus address register alone; the address written, or nothing (`failure` set).
    std::optional<int> WriteBusAddress(const QString& id, bool offline, int* failure);
    /// "Written", with why the program names could not be kept when they could not.
    QString WrittenMessage();
    /// Creates row i for the register on its panel, fills it from the value cache and only then
    /// attaches its change handlers. favorite: the caption of a module copy names its slot, and no
    /// slot badge, time editor or certificate name is shown.
    TFrameRegisterList* AddRegisterRow(int index, const QString& uniqueIdentifier, bool favorite);
    void FillRowValue(TFrameRegisterList& row, bool favorite, bool newRow);
    /// The cache side of filling a row without the row: values composed, an option position out of
    /// range logged and replaced by the default.
    void PrepareRowValue(const QString& uniqueIdentifier, bool favorite);
    /// The option position of the register's value; out of range: logged, and the default stored.
    int CheckedOptionIndex(const QString& uniqueIdentifier);
    /// The certificate-name register a file register shows (with the module part of its identifier).
    static QString CertificateNameRegister(const QString& uniqueIdentifier);
    /// Makes the rows up to and including row last.
    void MakeRowsThrough(int last);
    /// Makes the rows in view and a view's height below it.
    void MakeRowsInView();
    /// The stand-in's height: the rows not made yet.
    void UpdateUnmadeHeight();

    void BuildCustomRows();
    void BuildTools();
    /// Where the next register row goes in the row layout.
    int RowInsertPosition() const;

    TPopupEditorOwner* m_popupOwner = nullptr;
    QWidget* m_rowArea = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QSpacerItem* m_unmadeRows = nullptr;
    QStringList m_rowIds;
    bool m_rowsFavorite = false;
    bool m_making = false;
    TRegisterFilter m_filter;
    TLogSink m_log;
    std::function<void(int)> m_search;
    QString m_fontName;
    bool m_setupDone = false;
    TConfigurationPagesHost* m_host = nullptr;
    bool m_quietValidation = false;
    // A composed text refused by the last reading of the rows, with its row's mnemonic.
    mutable QString m_textRefusal;
    mutable QString m_textRefusalMnemonic;
    QString m_programNamesFailure;
    CCommunicationController::TRefusedWrite m_refused; // where the device refused the last failed write
    bool m_applying = false;
};
