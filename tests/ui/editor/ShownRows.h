// Walking the rows a configuration screen shows, page by page, as a user would see them.
#pragma once

#include <functional>

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"
#include "ui/pages/TFrameScreenPager.h"

/// Calls `visit` for every visible list page of both pagers, each selected (and so shown) first; a
/// visit that answers false ends the walk.
inline void ForEachShownPage(TFrameConfigurationScreen& screen,
                             const std::function<bool(TFrameListConfiguration&)>& visit)
{
    for (const int configPage :
         {TFrameConfigurationScreen::kResourcesPage, TFrameConfigurationScreen::kCyclesPage}) {
        screen.SelectConfigPage(configPage);
        TFrameScreenPager* pager = configPage == TFrameConfigurationScreen::kResourcesPage
                                       ? static_cast<TFrameScreenPager*>(screen.ResourcesPage())
                                       : static_cast<TFrameScreenPager*>(screen.CyclesPage());
        for (int k = 0; k < pager->listPages.size(); ++k) {
            if (!pager->Page(k).tabVisible) {
                continue;
            }
            screen.tabPagerButtons->setCurrentIndex(k);
            TFrameListConfiguration* page = screen.CurrentListPage();
            if (page != pager->listPages.at(k)) {
                ADD_FAILURE() << "list page " << k << " not shown";
                continue;
            }
            if (!visit(*page)) {
                return;
            }
        }
    }
}

/// Calls `visit` for every row of every visible list page of both pagers, each page selected (and so
/// shown) while its rows are visited.
inline void ForEachShownRow(TFrameConfigurationScreen& screen,
                            const std::function<void(TFrameRegisterList&)>& visit)
{
    ForEachShownPage(screen, [&](TFrameListConfiguration& page) {
        for (int i = 0; i < page.RowCount(); ++i) {
            visit(*page.Row(i));
        }
        return true;
    });
}

/// Shows the list page that holds the register and returns its row; null when no page shows it.
inline TFrameRegisterList* ShowRow(TFrameConfigurationScreen& screen, const QString& id)
{
    TFrameRegisterList* found = nullptr;
    ForEachShownPage(screen, [&](TFrameListConfiguration& page) {
        for (int i = 0; i < page.RowCount() && found == nullptr; ++i) {
            if (page.RowRegisterId(i) == id) {
                found = page.Row(i);
            }
        }
        return found == nullptr;
    });
    return found;
}

/// Types the text into the row's edit as a user does and leaves it with Enter.
inline void TypeValue(TFrameRegisterList& row, const QString& text)
{
    row.edtValue->setFocus();
    row.edtValue->selectAll();
    QTest::keyClick(row.edtValue, Qt::Key_Backspace);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(row.edtValue, QString(c));
            continue;
        }
        // A letter with an accent or another sign comes as a key event carrying its text, as a keyboard
        // layout that has it sends it (the test library types only ASCII).
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(row.edtValue, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(row.edtValue, &release);
    }
    EXPECT_EQ(row.edtValue->text(), text) << "typed into " << row.registerId.toStdString();
    QTest::keyClick(row.edtValue, Qt::Key_Return);
}
