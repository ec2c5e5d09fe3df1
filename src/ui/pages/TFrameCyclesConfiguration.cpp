/*
 * Makes the list page of a shown tab the host's current one, and asks the host before the user
 * moves to another tab.
 */
#include "ui/pages/TFrameCyclesConfiguration.h"

#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TFrameListConfiguration.h"

TFrameCyclesConfiguration::TFrameCyclesConfiguration(QWidget* owner)
    : TFrameScreenPager(owner, QStringLiteral("Cycle"))
{
    setObjectName(QStringLiteral("TFrameCyclesConfiguration"));
}

void TFrameCyclesConfiguration::PageShow(int k)
{
    if (m_host != nullptr && k >= 0 && k < listPages.size()) {
        m_host->SetCurrentListPage(listPages.at(k), listPages.at(k)->interfaceScreen);
    }
    // At -1 this show only sets the index to 0 and skips the refresh.
    if (m_shownIndex == -1) {
        m_shownIndex = 0;
        return;
    }
    RefreshPage(k);
}

bool TFrameCyclesConfiguration::ChangeToTab(int k)
{
    // The active tab and an index outside the list pass without a question.
    if (m_host != nullptr && k >= 0 && k < listPages.size() && k != ActivePageIndex() &&
        !m_host->CheckProtectedPage(listPages.at(k))) {
        return false;
    }
    SetActivePageIndex(k);
    return true;
}
