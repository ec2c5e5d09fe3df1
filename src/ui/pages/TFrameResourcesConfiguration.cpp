/*
 * Names the stack's pages Resource1 to Resource20 and leaves all paging to TFrameScreenPager.
 */
#include "ui/pages/TFrameResourcesConfiguration.h"

TFrameResourcesConfiguration::TFrameResourcesConfiguration(QWidget* owner)
    : TFrameScreenPager(owner, QStringLiteral("Resource"))
{
    setObjectName(QStringLiteral("TFrameResourcesConfiguration"));
}
