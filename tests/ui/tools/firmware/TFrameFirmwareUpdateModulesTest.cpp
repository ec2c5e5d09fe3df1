// The firmware-update screen for the open device with a rack of expansion modules: the device and each
// plugged module are listed with their versions, each entry offers the .cbin files named after it
// without asking the library, and the picked module file is flashed with the rack device's own id. The
// device picture follows the device the screen shows.

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "FakeBremitControl.h"
#include "FirmwareScreenFixture.h"
#include "support/DialogAnswer.h"
#include "session/CSlots.h"
#include "ui/tools/TFExternalModules.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
using namespace FirmwareScreenTest;
namespace TS = TestSupport;

// Checks how the update screen behaves when it gets a rack beside the open device. The fixture
// opens a KR800, writes a folder of firmware files and plugs two modules into a rack, whose
// address the tests hand to the screen. Selecting a row in the module list refills the file list,
// and a picked file enables the button that starts the run. The fake library records which calls
// that run made and with what.
constexpr char kPort[] = "/dev/ttyFAKE5";

// Row texts from top to bottom, so a comparison checks order and rejects extra entries too.
QStringList Entries(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

class TFrameFirmwareUpdateModulesTest : public FirmwareScreenFixture
{
protected:
    void SetUp() override
    {
        FirmwareScreenFixture::SetUp();
        ASSERT_TRUE(fake.Usable());
        // The tests compare call counts with fixed numbers such as 0 and 1, so each starts from a
        // reset fake.
        fake.reset();
        fake.addPort(6, kPort, "Fake adapter (ttyFAKE5)");
        TFrameFirmwareUpdate::SetLibraryFolder(FakeFolder("good"));
        ASSERT_TRUE(UseDevice(QStringLiteral("KR800")));
        UsePort(kPort);
        // Besides the files that should be offered, the folder holds ones that must not be: a .hex
        // for the rack device, an upper-case .CBIN and a file of another device.
        for (const char* name : {"KR800_v131.cbin", "KR800_v131.hex", "KM4AI_v111.cbin", "KM4AI_v111.CBIN",
                                 "KM8DI_v112.cbin", "KC480_v113.cbin"}) {
            WriteFirmwareFile(QLatin1String(name));
        }
        // Slots 0 and 2 of the eight get a module. The gap at slot 1 shows that empty slots add no
        // row and that captions follow the slot, not the row.
        ASSERT_EQ(modules.Rack().SetSlotCount(8), CSlots::kSlotCountSet);
        Plug(QStringLiteral("KM4AI"), 0, true);
        Plug(QStringLiteral("KM8DI"), 2, false); // a module the window has no description of
    }

    // Returns void because the ASSERT macros need it. A failed one leaves only this helper, but
    // the fatal failure still keeps the test body from running.
    void Plug(const QString& productName, int slot, bool described)
    {
        const auto description = CatalogueDevice(productName);
        ASSERT_TRUE(description);
        const uint32_t id = description->GetIdentification().GetDeviceIdentifier();
        const uint32_t version = description->GetIdentification().GetFirmwareVersion() / 10;
        CModule module;
        ASSERT_EQ(module.SetSize(1), CModule::kSizeAccepted);
        ASSERT_EQ(module.SetId(id), CModule::kValueAccepted);
        ASSERT_EQ(module.SetVersion(version), CModule::kValueAccepted);
        ASSERT_EQ(module.SetName(productName), CModule::kValueAccepted);
        ASSERT_EQ(modules.Rack().InsertModule(module, slot), CSlots::kModuleInserted);
        if (described) {
            // The key is built from the same id and shortened version the module carries.
            modules.moduleDescriptions[CModuleMap::ModuleKey(id, version)] = description;
        }
    }

    Fake fake{FakeFolder("good"), true}; // a rack device is updated by the second generation
    TFExternalModules modules;
};

TEST_F(TFrameFirmwareUpdateModulesTest, ListsTheDeviceAndEachPluggedModuleWithItsOwnFiles)
{
    TFrameFirmwareUpdate* frame = OpenScreen(1, &modules);
    frame->ChooseFolder(FirmwareFolder());

    const QString version = Text(29);
    // Captions count from one: slot 0 is Caption(1) and slot 2 is Caption(3). KM8DI has a version
    // set on its module, yet its row shows none because its description was left out of the map.
    EXPECT_EQ(Entries(frame->LbModules),
              (QStringList{QStringLiteral("KR800  -  ") + version + QStringLiteral("130"),
                           QStringLiteral("KM4AI (") + CSlots::Caption(1) + QStringLiteral(")  -  ") + version +
                               QStringLiteral("110"),
                           QStringLiteral("KM8DI (") + CSlots::Caption(3) + QStringLiteral(")")}));
    EXPECT_FALSE(frame->LbModules->isHidden());
    EXPECT_FALSE(frame->LbFirmwareModules->isHidden());
    EXPECT_TRUE(frame->LbFirmwares->isHidden());
    EXPECT_EQ(frame->pnlFirmwares->title(), QLocale().toUpper(Text(1811)));

    // The device's own entry is selected first.
    EXPECT_EQ(Entries(frame->LbFirmwareModules), QStringList{QStringLiteral("KR800_v131.cbin")});
    frame->LbModules->setCurrentRow(1);
    EXPECT_EQ(Entries(frame->LbFirmwareModules), QStringList{QStringLiteral("KM4AI_v111.cbin")});
    frame->LbModules->setCurrentRow(2);
    EXPECT_EQ(Entries(frame->LbFirmwareModules), QStringList{QStringLiteral("KM8DI_v112.cbin")});
    EXPECT_EQ(fake.count("BremitOpen"), 0) << "module files are offered by name alone";
}

TEST_F(TFrameFirmwareUpdateModulesTest, APickedModuleFileIsFlashedWithTheRackDevicesId)
{
    TFrameFirmwareUpdate* frame = OpenScreen(1, &modules);
    frame->ChooseFolder(FirmwareFolder());
    frame->LbModules->setCurrentRow(1);
    EXPECT_FALSE(frame->ButtonAplicarFirmware->isEnabled());
    frame->LbFirmwareModules->setCurrentRow(0);
    ASSERT_TRUE(frame->ButtonAplicarFirmware->isEnabled());

    // Both answers are queued before the click, in the order the dialogs come: first the
    // confirmation, then the success box.
    auto confirm = TS::AnswerNextDialog({TS::Press(QStringLiteral("ButtonPositive"))});
    auto success = TS::AnswerNextDialog({TS::Accept()});
    frame->ButtonAplicarFirmware->click();
    ASSERT_TRUE(WaitFor([&] { return success->Finished(); }));
    EXPECT_EQ(QString::fromUtf8(fake.lastOpenPath()),
              QDir(FirmwareFolder()).filePath(QStringLiteral("KM4AI_v111.cbin")));
    // 800 belongs to the KR800, although the file is the KM4AI's.
    EXPECT_EQ(fake.lastOpenDeviceId(), 800);
    EXPECT_EQ(fake.count("BremitWriteMemory"), 1);
}

TEST_F(TFrameFirmwareUpdateModulesTest, ChoosingAnotherModuleDropsTheFilePickedBefore)
{
    TFrameFirmwareUpdate* frame = OpenScreen(1, &modules);
    frame->ChooseFolder(FirmwareFolder());
    frame->LbFirmwareModules->setCurrentRow(0);
    ASSERT_TRUE(frame->ButtonAplicarFirmware->isEnabled());
    // The file picked above is the KR800's; if it stayed selected, it could be flashed under the
    // module's entry.
    frame->LbModules->setCurrentRow(1);
    EXPECT_FALSE(frame->ButtonAplicarFirmware->isEnabled());
    EXPECT_TRUE(frame->LbFirmwareModules->selectedItems().isEmpty());
}

TEST_F(TFrameFirmwareUpdateModulesTest, ADeviceWithoutARackKeepsOneListAndShowsItsPicture)
{
    // The rack passed below still holds both modules, so the hidden lists depend on the open
    // device and not on the rack's contents.
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameFirmwareUpdate* frame = OpenScreen(1, &modules);
    EXPECT_TRUE(frame->LbModules->isHidden());
    EXPECT_TRUE(frame->LbFirmwareModules->isHidden());
    EXPECT_FALSE(frame->LbFirmwares->isHidden());
    EXPECT_EQ(frame->pnlFirmwares->title(), QLocale().toUpper(Text(1379)));
    EXPECT_EQ(frame->DevicePicture(), CatalogueDevice(QStringLiteral("KC480"))->GetAbout().GetImgColor());
}

TEST_F(TFrameFirmwareUpdateModulesTest, StandAloneWithNothingConnectedShowsNoPicture)
{
    // Takes away the port added in SetUp before the screen opens and reads the list.
    fake.clearPorts();
    TFrameFirmwareUpdate* frame = OpenScreen(0);
    EXPECT_EQ(frame->cbPorta->count(), 0);
    // The KR800 is still the open device here, but the stand-alone screen does not take its
    // picture.
    EXPECT_EQ(frame->DevicePicture(), QStringLiteral("0"));
    EXPECT_TRUE(frame->btnImage->icon().isNull());
}
} // namespace
