// The resources page: one list page per screen of the description's second category. Main thread.
#pragma once

#include "ui/pages/TFrameScreenPager.h"

class TFrameResourcesConfiguration : public TFrameScreenPager
{
    Q_OBJECT

public:
    explicit TFrameResourcesConfiguration(QWidget* owner);

    void ResourceShow(int k) { PageShow(k); }
};
