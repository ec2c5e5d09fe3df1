// The small rows: the channel row's format names and allow-writing mark, the title and program rows.
#include "ui/pages/TFrameMQTTChannel.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/pages/TFrameTitle.h"

TEST(TFrameMQTTChannelTest, NamesTheFormatNumber)
{
    // The format number arrives as text, and the numbers 0 to 4 each have a name.
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("0")), QStringLiteral("Int16"));
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("1")), QStringLiteral("Uint16"));
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("2")), QStringLiteral("Float"));
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("3")), QStringLiteral("String"));
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("4")), QStringLiteral("Hex"));
    // A number below the range, one above it and a text that is no number all fall back to the
    // name of format 0, so a row has a type to show whatever it is given.
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("-1")), QStringLiteral("Int16"));
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("7")), QStringLiteral("Int16"));
    EXPECT_EQ(TFrameMQTTChannel::FormatName(QStringLiteral("x")), QStringLiteral("Int16"));
}

TEST(TFrameMQTTChannelTest, ShowsOneWritingMark)
{
    // The arguments are the tag, the register, the format number as text and whether writing is
    // allowed. The row shows the format's name, here "Float" for "2".
    TFrameMQTTChannel row(nullptr, QStringLiteral("temp"), QStringLiteral("HR_PV"), QStringLiteral("2"),
                          false);
    EXPECT_EQ(row.lblTag->text(), QStringLiteral("temp"));
    EXPECT_EQ(row.lblRegister->text(), QStringLiteral("HR_PV"));
    EXPECT_EQ(row.lblType->text(), QStringLiteral("Float"));
    // The row itself is not shown, so isVisible would be false for both images; isVisibleTo tells
    // which of them the row would show.
    EXPECT_FALSE(row.checkImage->isVisibleTo(&row));
    EXPECT_TRUE(row.uncheckImage->isVisibleTo(&row));
    // One call has to switch both images, since exactly one of them may show at a time.
    row.SetAllowWriting(true);
    EXPECT_TRUE(row.checkImage->isVisibleTo(&row));
    EXPECT_FALSE(row.uncheckImage->isVisibleTo(&row));
}

TEST(TFrameMQTTChannelTest, TitleAndProgramRowsShowTheirText)
{
    TFrameTitle title(nullptr, QStringLiteral("Programs"));
    EXPECT_EQ(title.pnlTitle->text(), QStringLiteral("Programs"));
    EXPECT_TRUE(title.pnlTitle->font().bold());
    TFrameProgramOrStep program(nullptr, QStringLiteral("Step 3"));
    EXPECT_EQ(program.lblTag->text(), QStringLiteral("Step 3"));
}
