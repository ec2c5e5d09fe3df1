/*
 * Stacks twenty empty pages and brings the host screen into line with whichever one is shown.
 * SetActivePageIndex switches the stack and calls PageShow, which goes on to RefreshPage; that
 * makes the page's list page the host's current one and sets its buttons and modules panel. The
 * host and the list pages must be in place first, or a refresh returns without doing anything.
 */
#include "ui/pages/TFrameScreenPager.h"

#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameListTools.h"

TFrameScreenPager::TFrameScreenPager(QWidget* owner, const QString& pageNamePrefix)
    : QFrame(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pager"));
    layout->addWidget(m_stack);
    for (int i = 0; i < kPageCount; ++i) {
        TPage page;
        page.page = new QWidget(m_stack);
        page.page->setObjectName(pageNamePrefix + QString::number(i + 1));
        page.page->setProperty("tag", i);
        auto* pageLayout = new QVBoxLayout(page.page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(page.page);
        m_pages.append(page);
    }
}

int TFrameScreenPager::VisiblePageCount() const
{
    return static_cast<int>(
        std::count_if(m_pages.begin(), m_pages.end(), [](const TPage& page) { return page.tabVisible; }));
}

// An index outside 0 to 19 keeps the current page and raises no show event.
void TFrameScreenPager::SetActivePageIndex(int index)
{
    if (index < 0 || index >= kPageCount) {
        return;
    }
    m_activeIndex = index;
    m_stack->setCurrentIndex(index);
    PageShow(index);
}

void TFrameScreenPager::PageShow(int k)
{
    if (m_shownIndex == -1) {
        // The first show event after the build only arms the page.
        m_shownIndex = 0;
        return;
    }
    RefreshPage(k);
    m_shownIndex = k;
}

void TFrameScreenPager::RefreshPage(int k)
{
    // The bound is the number of list pages, which can be smaller than the twenty stacked pages.
    // It also turns away -1, the active index before a page has been picked.
    if (m_host == nullptr || k < 0 || k >= listPages.size()) {
        return;
    }
    TFrameListConfiguration* listPage = listPages.at(k);
    m_host->SetCurrentListPage(listPage, listPage->interfaceScreen);
    if (pagesReady && listPage->interfaceScreen) {
        // The page's own screen: with a hardware variant, page k need not show screen k of the category.
        m_host->FillRegisterList(listPage->interfaceScreen->GetRegisters(), false);
    }
    m_host->ShowRampSoakButton(listPage->rampSoakButton);
    if (listPage->tools != nullptr) {
        listPage->tools->pnlRASButton->setVisible(listPage->rampSoakButton);
    }
    const bool rack = m_host->HasRack();
    // A device without a rack has no modules to list, so the panel goes and the edit button with
    // it.
    listPage->pnlModules->setVisible(rack);
    if (rack) {
        if (m_host->IsOfflineScreen()) {
            m_host->ShowEditModulesButton(true);
        }
    } else {
        m_host->ShowEditModulesButton(false);
    }
}
