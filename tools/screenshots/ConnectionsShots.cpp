// The connection screens: the network editor for both media and its single-address form, and the model
// selection with the shipped descriptions (the group menu of a device tile is shot on the scan screen).

#include <QtWidgets/QComboBox>
#include <QtWidgets/QRadioButton>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "services/CFilesController.h"
#include "services/CTranslationController.h"
#include "ui/connections/TFrameNewConnection.h"
#include "ui/dialogs/TDialog.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

namespace {
QStringList Groups()
{
    return {CTranslationController::GetText(CFilesController::kTextNoGroup), QStringLiteral("Plant A"),
            QStringLiteral("Boiler room")};
}

std::vector<DeviceRS485> SavedLines()
{
    DeviceRS485 line;
    line.ConnectionName = QStringLiteral("Line 1");
    line.COM = QStringLiteral("/dev/ttyUSB0");
    line.ModbusAddress = QStringLiteral("1-32");
    line.Baudrate = QStringLiteral("4");
    line.Parity = QStringLiteral("0");
    line.StopBits = QStringLiteral("0");
    line.Group = QStringLiteral("Plant A");
    line.ConnectionType = QStringLiteral("1");
    line.Timeout = QStringLiteral("1000");
    DeviceRS485 second = line;
    second.ConnectionName = QStringLiteral("Dryers");
    return {line, second};
}

TFrameNewConnection* Editor(int medium)
{
    auto* editor = new TFrameNewConnection(nullptr, medium, Groups(), SavedLines(), {},
                                           {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")});
    editor->setWindowFlags(Qt::FramelessWindowHint);
    return editor;
}

ORVALIS_SCREENSHOT(kEditorRs485, "connections-network-editor-rs485", [] {
    TFrameNewConnection* editor = Editor(0);
    auto* networks = editor->findChild<QComboBox*>(QStringLiteral("cbConnection"));
    networks->setCurrentIndex(1);
    editor->cbConnectionChange();
    return editor;
});

ORVALIS_SCREENSHOT(kEditorTcp, "connections-network-editor-tcp", [] { return Editor(1); });

ORVALIS_SCREENSHOT(kEditorSingle, "connections-network-editor-single", [] {
    TFrameNewConnection* editor = Editor(0);
    editor->findChild<QRadioButton*>(QStringLiteral("radioEndereco"))->click();
    return editor;
});

// The editor's notices as it shows them over itself.
TDialog* EditorNotice(const QString& text)
{
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
    return dialog;
}

// A new network named like a saved one but for upper and lower case.
ORVALIS_SCREENSHOT(kEditorNameTaken, "connections-network-name-taken", [] {
    return EditorNotice(
        CTranslationController::GetText(3706).arg(QStringLiteral("DRYERS"), QStringLiteral("Dryers")));
});

// A name holding the one character the networks file cannot keep, and a removal on a full disk.
ORVALIS_SCREENSHOT(kEditorNameNotKept, "connections-network-name-not-kept", [] {
    return EditorNotice(CTranslationController::GetText(3841).arg(QStringLiteral("Line [2]"),
                                                                  CTranslationController::GetText(3707)));
});

ORVALIS_SCREENSHOT(kEditorNotDeleted, "connections-network-not-deleted", [] {
    return EditorNotice(CTranslationController::GetText(3842).arg(QStringLiteral("Dryers"),
                                                                  CTranslationController::GetText(3831)));
});

// A rack model built offline whose modules have no description: the rack stays empty.
ORVALIS_SCREENSHOT(kNoModuleDescription, "connections-no-module-description",
                   [] { return EditorNotice(CTranslationController::GetText(3708)); });

using ScreenshotSupport::ModelSelectionWindow;

ORVALIS_SCREENSHOT(
    kOffline, "connections-offline-configuration",
    [] {
        TFrameConfigurationScreen::RegisterFactory();
        TFormMain* form = ModelSelectionWindow();
        form->btnSelectNewDeviceClick();
        ScreenshotSupport::Settle();
        return form;
    },
    [] {
        TScreenFrames::SetFactory(2, {});
        TScreenFrames::SetFactory(4, {});
    });

ORVALIS_SCREENSHOT(
    kModelSelection, "connections-model-selection", [] { return ModelSelectionWindow(); },
    [] { TScreenFrames::SetFactory(2, {}); });

} // namespace
