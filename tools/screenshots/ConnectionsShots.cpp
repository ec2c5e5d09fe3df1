// The connection screens: the network editor for both media and its single-address form, the model
// selection with the shipped descriptions, and the group menu of a device tile.

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "services/CFilesController.h"
#include "services/CTranslationController.h"
#include "ui/connections/TFrameNewConnection.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/connections/TGroupBar.h"
#include "ui/connections/TGroupMenu.h"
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

TFormMain* SelectionWindow()
{
    // The shipped descriptions beside the tool, in every format the program reads.
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    TFrameSelectDevice::RegisterScreen();
    auto* form = new TFormMain;
    form->show();
    (void)ScreenshotRegistry::WaitFor([form] { return form->IsDescriptionsLoaded(); });
    form->btnCreateConfigurationClick();
    ScreenshotSupport::Settle();
    if (auto* screen = dynamic_cast<TFrameSelectDevice*>(form->SelectDeviceScreen())) {
        screen->BuildTiles();
    }
    return form;
}

ORVALIS_SCREENSHOT(
    kOffline, "connections-offline-configuration",
    [] {
        TFrameConfigurationScreen::RegisterFactory();
        TFormMain* form = SelectionWindow();
        form->btnSelectNewDeviceClick();
        ScreenshotSupport::Settle();
        return form;
    },
    [] {
        TScreenFrames::SetFactory(2, {});
        TScreenFrames::SetFactory(4, {});
    });

ORVALIS_SCREENSHOT(
    kModelSelection, "connections-model-selection", [] { return SelectionWindow(); },
    [] { TScreenFrames::SetFactory(2, {}); });

ORVALIS_SCREENSHOT(kGroupMenu, "connections-groups", [] {
    // The scratch user data of the run: the same three groups for every language.
    const QString groups = CDeviceGroups::DefaultFiles().groups;
    if (CFilesController::CountGroups(groups) == 0) {
        for (const char* name : {"Plant A", "Boiler room", "Dryers"}) {
            (void)CFilesController::AddGroup(QString::fromLatin1(name), groups);
        }
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("groupMenuPage"));
    page->setStyleSheet(QStringLiteral("#groupMenuPage { background: #FFFFFF; }"));
    page->resize(900, 330);
    auto* bar = new TGroupBar(page);
    bar->setGeometry(0, 0, 900, 44);
    auto* menu = new TGroupMenu(page);
    bar->SetGroupMenu(menu);
    bar->LoadGroups();
    auto* tile = new QLabel(QStringLiteral("K10\n[device tile]"), page);
    tile->setGeometry(20, 60, 200, 200);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("border: 1px solid #D5E3EE; border-radius: 14px;"));
    menu->ShowGroupMenu(1, 3, QPoint(20, 60), QStringLiteral("Boiler room"));
    return page;
});
} // namespace
