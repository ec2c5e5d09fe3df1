// The tools column: the faceplate shown by kind, a tile per slot of the rack, clicks on tiles, the web
// link and the copy to the clipboard.
#include "ui/pages/TFrameListTools.h"

#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "session/CSlots.h"

namespace {
// Builds a module that takes size slots. The setters answer with a code, and the helper accepts
// any that is not negative.
CModule Module(const char* name, int size)
{
    CModule module;
    EXPECT_GE(module.SetName(QString::fromLatin1(name)), 0);
    EXPECT_GE(module.SetDescription(QStringLiteral("Module ") + QString::fromLatin1(name)), 0);
    EXPECT_GE(module.SetSize(size), 0);
    return module;
}

class TFrameListToolsTest : public ::testing::Test
{
protected:
    // The column is built with the addresses of this frame and this label. Declared before tools,
    // they are constructed earlier and destroyed later than it.
    QFrame modules;
    QLabel link;
    TFrameListTools tools{nullptr, &modules, &link};
};
} // namespace

TEST_F(TFrameListToolsTest, ShowsOneFaceplateWithItsDisplays)
{
    tools.SelectFaceplate(6, QString());
    EXPECT_FALSE(tools.faceplatePanels[6]->isHidden());
    EXPECT_TRUE(tools.faceplatePanels[8]->isHidden());
    // Kind 6 has one display, the lower, and kind 9 has an upper one. The labels are set anew at
    // each selection, so a pointer kept from an earlier faceplate must not be used.
    EXPECT_EQ(tools.faceplateUpperLabel, nullptr);
    ASSERT_NE(tools.faceplateLowerLabel, nullptr);
    EXPECT_EQ(tools.faceplateLowerLabel->objectName(), QStringLiteral("lbRed_6"));
    tools.PreviewOnFaceplate(QStringLiteral("SP"), QStringLiteral("12.5"));
    EXPECT_EQ(tools.faceplateLowerLabel->text(), QStringLiteral("12.5"));
    // The copy button depends on the kind: hidden for 6, offered for 9.
    EXPECT_TRUE(tools.btnCopyModule->isHidden());

    tools.SelectFaceplate(9, QString());
    ASSERT_NE(tools.faceplateUpperLabel, nullptr);
    EXPECT_EQ(tools.faceplateUpperLabel->objectName(), QStringLiteral("lbRed_9"));
    EXPECT_FALSE(tools.btnCopyModule->isHidden());
}

TEST_F(TFrameListToolsTest, GivesEverySlotOfASixteenSlotRackATile)
{
    CSlots rack;
    // The size is set before any module goes in, so that index 15 lies within the rack.
    ASSERT_EQ(rack.SetSlotCount(16), CSlots::kSlotCountSet);
    ASSERT_EQ(rack.InsertModule(Module("KM4AI", 1), 0), CSlots::kModuleInserted);
    // This module is two slots wide and occupies indexes 12 and 13.
    ASSERT_EQ(rack.InsertModule(Module("KM2AO", 2), 12), CSlots::kModuleInserted);
    ASSERT_EQ(rack.InsertModule(Module("KM8DI", 1), 15), CSlots::kModuleInserted);
    tools.ShowModuleTiles(rack, 99);
    // Tiles run across two columns of eight: index 0 is tile 0, while index 12 is the fifth on the
    // right, 2 × 4 + 1 = tile 9. By the same count index 13 is tile 11 and index 15 is tile 15.
    ASSERT_EQ(tools.tiles.size(), 16);
    // Slot 13 (index 12) is the fifth of the right column: tile 9; its continuation slot 14 tile 11.
    EXPECT_EQ(tools.tiles[0]->text(), QStringLiteral("KM4AI"));
    EXPECT_EQ(tools.tiles[9]->text(), QStringLiteral("KM2AO"));
    EXPECT_EQ(tools.tiles[11]->text(), QStringLiteral("- - - - -"));
    EXPECT_EQ(tools.tiles[15]->text(), QStringLiteral("KM8DI"));
    EXPECT_TRUE(tools.tiles[2]->text().isEmpty());

    QList<int> chosen;
    QList<int> selected;
    tools.slotChosen = [&](int slot) { chosen.append(slot); };
    tools.selectedTileChanged = [&](int tile) { selected.append(tile); };
    // Clicks count tiles from 1, so 12 means tile 11. That tile continues the module begun at
    // index 12, so slot 13, also counted from 1, is reported as chosen.
    tools.TileGroupTileClick(12); // the continuation: its module's first slot
    tools.TileGroupTileClick(16);
    tools.TileGroupTileClick(3); // empty: remembered, nowhere to go
    EXPECT_EQ(chosen, QList<int>({13, 16}));
    // Each click changes the selected tile, the empty one too, and these numbers count from 0. The
    // list of chosen slots has one entry fewer because tile 2 holds no module.
    EXPECT_EQ(selected, QList<int>({11, 15, 3}));
}

TEST_F(TFrameListToolsTest, OpensOnlyAPlainWebAddress)
{
    QList<QUrl> opened;
    // The opener is static and refers to the local list, so it must be replaced before the test
    // ends. It records the address and reports success without starting a browser.
    TFrameListTools::SetUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    link.setText(QStringLiteral("192.168.4.1/upgrade"));
    tools.lblLinkClick();
    // An address with another scheme must not reach the opener, so the list stays at the one entry
    // from the first click.
    link.setText(QStringLiteral("file:///etc/passwd"));
    tools.lblLinkClick();
    TFrameListTools::SetUrlOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("http://192.168.4.1/upgrade"));
}

TEST_F(TFrameListToolsTest, CopiesTheFaceplateAsAPicture)
{
    tools.SelectFaceplate(2, QString());
    tools.PreviewOnFaceplate(QStringLiteral("SP"), QStringLiteral("100"));
    // The clipboard is shared, so an image left by something else could otherwise pass for the
    // copy.
    QGuiApplication::clipboard()->clear();
    tools.btnCopyFacePlateClick();
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    // The picture is nine tenths of 220 wide: 198 × 10 / 9 = 220. The integer division still
    // allows one width only, since 197 gives 218 and 199 gives 221.
    EXPECT_EQ(image.width() * 10 / 9, 220);
}
