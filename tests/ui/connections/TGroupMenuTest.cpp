// The group menu of a device tile: its items, the check mark on the device's group, and the choice.

#include "ui/connections/TGroupMenu.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

// Opens the group menu directly, without a device tile, and checks what it offers, marks and
// reports. SetGroups() leaves out the first name, so menu positions count from the second: with
// All, Plant and Lab, item 0 is Plant and item 1 is Lab. A choice is reported by a signal with
// position and name, after which the menu is hidden.
TEST(TGroupMenuTest, ChecksTheDevicesGroupAndReportsTheChoice)
{
    QWidget page;
    page.resize(600, 400);
    TGroupMenu menu(&page);
    menu.SetGroups({"All", "Plant", "Lab"});
    EXPECT_EQ(menu.Items(), (QStringList{"Plant", "Lab"}));
    ASSERT_TRUE(menu.ShowGroupMenu(3, 2, QPoint(10, 20), QStringLiteral("Lab")));
    EXPECT_EQ(menu.CheckedItem(), 1);
    // The tile number passed in was 3; the menu keeps it less one.
    EXPECT_EQ(menu.groupMenuTile, 2);
    EXPECT_EQ(menu.groupMenuMedium, 2);
    EXPECT_EQ(menu.pos(), QPoint(10 + TGroupMenu::kOffsetLeft, 20 + TGroupMenu::kOffsetTop));
    QSignalSpy chosen(&menu, &TGroupMenu::GroupMenuMenuItemClick);
    QTest::mouseClick(menu.findChild<QPushButton*>(QStringLiteral("GroupMenuItem_0")), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 0);
    EXPECT_EQ(chosen.at(0).at(1).toString(), QStringLiteral("Plant"));
    EXPECT_TRUE(menu.isHidden());
}

// Tile 0 is refused although there is a group to offer. Tile 1 opens, and a group name that
// differs only in case leaves no item checked.
TEST(TGroupMenuTest, TheAddNetworkTileOpensNoMenu)
{
    TGroupMenu menu;
    menu.SetGroups({"All", "Plant"});
    EXPECT_FALSE(menu.ShowGroupMenu(0, 3, QPoint(), QStringLiteral("Plant")));
    EXPECT_TRUE(menu.isHidden());
    ASSERT_TRUE(menu.ShowGroupMenu(1, 3, QPoint(), QStringLiteral("plant")));
    EXPECT_EQ(menu.CheckedItem(), -1) << "names compare exactly";
}

TEST(TGroupMenuTest, WithoutGroupsNoEmptyMenuOpens)
{
    QWidget page;
    page.resize(600, 400);
    TGroupMenu menu(&page);
    menu.SetGroups({"All"}); // the no-group entry only
    EXPECT_TRUE(menu.Items().isEmpty());
    EXPECT_FALSE(menu.ShowGroupMenu(2, 2, QPoint(10, 20), QString()));
    EXPECT_TRUE(menu.isHidden());
}
