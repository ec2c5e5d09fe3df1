// The basic page's two columns: the option-group column gives its room to the edits and combos when it
// has no rows, also once its rows are taken away by a rebuild.
#include "ui/pages/TFrameBasicConfiguration.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

namespace {
struct TColumnCase
{
    const char* name;
    int optionRows;
    int otherRows;
    bool optionRowsTakenAway;
    bool optionColumnShown;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TColumnCase& row, std::ostream* os) { *os << row.name; }

const TColumnCase kColumnCases[] = {
    {"BothKinds", 2, 3, false, true},
    {"EditsAndCombosOnly", 0, 3, false, false},
    {"OptionGroupsOnly", 2, 0, false, true},
    {"NoRows", 0, 0, false, true},
    {"OptionGroupsTakenAway", 2, 3, true, false},
};

class TFrameBasicConfigurationColumnsTest : public ::testing::TestWithParam<TColumnCase>
{
};

TEST_P(TFrameBasicConfigurationColumnsTest, EditsAndCombosStartAtTheLeftWithoutOptionGroups)
{
    const TColumnCase& row = GetParam();
    TFrameBasicConfiguration page(nullptr);
    page.resize(1100, 500);
    page.show();
    QList<QFrame*> optionRows;
    for (int i = 0; i < row.optionRows; ++i) {
        auto* panel = new QFrame(&page);
        panel->setFixedHeight(90);
        optionRows << panel;
        page.AddLeftRow(panel);
    }
    for (int i = 0; i < row.otherRows; ++i) {
        auto* panel = new QFrame(&page);
        panel->setFixedHeight(70);
        page.AddRightRow(panel);
    }
    if (row.optionRowsTakenAway) {
        // As a rebuild releases rows: hidden at once, deleted later.
        for (QFrame* panel : optionRows) {
            panel->hide();
            panel->deleteLater();
        }
        page.ArrangeColumns();
    }
    QCoreApplication::processEvents();

    EXPECT_EQ(page.pnlLeft->isVisibleTo(&page), row.optionColumnShown);
    if (row.optionColumnShown) {
        EXPECT_EQ(page.pnlRight->geometry().right(), page.width() - 1);
    } else {
        EXPECT_EQ(page.pnlRight->x(), 0);
    }
    for (const QFrame* panel : optionRows) {
        if (!row.optionRowsTakenAway) {
            EXPECT_LE(panel->width(), TFrameBasicConfiguration::kOptionRowWidth);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TFrameBasicConfigurationColumnsTest, ::testing::ValuesIn(kColumnCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
