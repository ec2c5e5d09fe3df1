// The tab strip's widths and font sizes, the marker beside the selected page, the progress ticks and
// the messages of the result codes.
#include "ui/editor/CTabButtons.h"

#include <gtest/gtest.h>

#include "ui/editor/CResultMessages.h"

TEST(CTabButtonsTest, ThreePagesOnSixHundredPixels)
{
    EXPECT_EQ(CTabButtons::MirrorTabWidth(600, 3, 50), 196);
    // A picture lowers the width by 20 / v + 4 for each tab that has one.
    EXPECT_EQ(CTabButtons::WidthAfterPicture(196, 3), 186);
    EXPECT_EQ(CTabButtons::MirrorTabWidth(600, 0, 50), 50);
}

TEST(CTabButtonsTest, FontSizeFollowsTheTabWidth)
{
    EXPECT_EQ(CTabButtons::TabFontSize(92), 6);
    EXPECT_EQ(CTabButtons::TabFontSize(93), 7);
    EXPECT_EQ(CTabButtons::TabFontSize(100), 7);
    EXPECT_EQ(CTabButtons::TabFontSize(101), 8);
}

TEST(CTabButtonsTest, TheWidestTabsReadLikeTheRestOfTheScreen)
{
    // 8 is the normal size: on a 13-pixel screen font it is 13 pixels, the narrower sizes in proportion.
    EXPECT_EQ(CTabButtons::TabFontPixels(101, 13), 13);
    EXPECT_EQ(CTabButtons::TabFontPixels(100, 13), 11);
    EXPECT_EQ(CTabButtons::TabFontPixels(92, 13), 10);
    EXPECT_EQ(CTabButtons::TabFontPixels(300, 16), 16);
}

TEST(CTabButtonsTest, MarkerMovesUpForHiddenTabsAboveCyclesAndFavorites)
{
    EXPECT_EQ(CTabButtons::MarkerTop(0, false, false, false), 1);
    EXPECT_EQ(CTabButtons::MarkerTop(1, false, false, false), 106);
    EXPECT_EQ(CTabButtons::MarkerTop(2, false, false, false), 211);
    EXPECT_EQ(CTabButtons::MarkerTop(3, false, false, false), 316);
    EXPECT_EQ(CTabButtons::MarkerTop(1, true, false, false), 106);
    EXPECT_EQ(CTabButtons::MarkerTop(2, true, true, false), 1);
    EXPECT_EQ(CTabButtons::MarkerTop(3, true, false, false), 211);
    // A model without a third category: Favorites sits where Cycles would.
    EXPECT_EQ(CTabButtons::MarkerTop(3, false, false, true), 211);
    EXPECT_EQ(CTabButtons::MarkerTop(3, true, true, true), 1);
}

TEST(CTabButtonsTest, ProgressTicksToTheMaximum)
{
    for (int tick = 1; tick <= 10; ++tick) {
        EXPECT_EQ(CTabButtons::ProgressAtTick(tick), tick * 10);
    }
    EXPECT_EQ(CTabButtons::ProgressAtTick(11), -1);
}

TEST(CResultMessagesTest, CodesWithAMessage)
{
    EXPECT_EQ(CResultMessages::ResultMessageText(0), 0);
    EXPECT_EQ(CResultMessages::ResultMessageText(1), 196);
    EXPECT_EQ(CResultMessages::ResultMessageText(2), 194);
    EXPECT_EQ(CResultMessages::ResultMessageText(3), 195);
    EXPECT_EQ(CResultMessages::ResultMessageText(4), 197);
    EXPECT_EQ(CResultMessages::ResultMessageText(5), 198);
    EXPECT_EQ(CResultMessages::ResultMessageText(6), 199);
    EXPECT_EQ(CResultMessages::ResultMessageText(7), 197);
    EXPECT_EQ(CResultMessages::ResultMessageText(8), 198);
    EXPECT_EQ(CResultMessages::ResultMessageText(9), 0);
}
