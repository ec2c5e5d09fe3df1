// The cycles page: one list page per screen of the description's third category (and of the plugged
// modules). Unlike the resources page, its first show event already makes its list page current, and
// it keeps no shown index after it. Main thread.
#pragma once

#include "ui/pages/TFrameScreenPager.h"

class TFrameCyclesConfiguration : public TFrameScreenPager
{
    Q_OBJECT

public:
    explicit TFrameCyclesConfiguration(QWidget* owner);

    void CycleShow(int k) { PageShow(k); }
    /// The user picks tab k: a protected page asks the host first; false leaves the tab shown before.
    bool ChangeToTab(int k);

protected:
    void PageShow(int k) override;
};
