// The common part of the resources and cycles pages: up to 20 pages, one list page each, of which one
// is shown; each page has a caption, a module badge and a picture that the configuration screen's
// tab buttons mirror. Showing a page makes its list page current and refills it once the pages are
// ready. Main thread; the two flags are set by a preparation worker.
#pragma once

#include <atomic>
#include <memory>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QFrame>

#include "model/InterfaceScreen.h"

class QStackedWidget;
class TConfigurationPagesHost;
class TFrameListConfiguration;

class TFrameScreenPager : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kPageCount = 20;

    /// One page of the pager as the tab buttons show it.
    struct TPage
    {
        QWidget* page = nullptr;
        QString caption;
        QString badge = QStringLiteral("0");
        bool badgeVisible = false;
        bool tabVisible = false;
        QString picture;
    };

    TFrameScreenPager(QWidget* owner, const QString& pageNamePrefix);

    void SetConfigurationScreen(TConfigurationPagesHost* host) { m_host = host; }

    int PageCount() const { return kPageCount; }
    TPage& Page(int index) { return m_pages[index]; }
    const TPage& Page(int index) const { return m_pages[index]; }
    int VisiblePageCount() const;
    int ActivePageIndex() const { return m_activeIndex; }
    /// Makes page k the active one and raises its show event.
    void SetActivePageIndex(int index);
    /// The show event of the active page (the configuration screen's page show handlers call it).
    void ShowActivePage() { PageShow(m_activeIndex); }

    /// The screens and list pages of the pages, index for index.
    QList<std::shared_ptr<InterfaceScreen>> screens;
    QList<TFrameListConfiguration*> listPages;
    std::atomic<bool> pagesReady{false};
    std::atomic<bool> tabChanges{false};
    int ShownIndex() const { return m_shownIndex; }

protected:
    /// The show event of page k.
    virtual void PageShow(int k);
    void RefreshPage(int k);

    TConfigurationPagesHost* m_host = nullptr;
    int m_shownIndex = -1;

private:
    QStackedWidget* m_stack = nullptr;
    QList<TPage> m_pages;
    int m_activeIndex = -1;
};
