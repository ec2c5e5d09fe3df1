// What a screen offers its workers on the main thread (see TTimerThread's Sync calls). A screen
// overrides the targets it has; the others do nothing. Called on the main thread only.
#pragma once

class TTimerThreadOwner
{
public:
    TTimerThreadOwner() = default;
    TTimerThreadOwner(const TTimerThreadOwner&) = default;
    TTimerThreadOwner& operator=(const TTimerThreadOwner&) = default;
    virtual ~TTimerThreadOwner() = default;

    // The scan screen.
    virtual void ShowStatusText() {}
    virtual void btnRestartClick() {}
    virtual void ShowUsbTiles() {}
    virtual void ShowBleTiles() {}
    virtual void ShowRs485Tiles() {}
    virtual void ShowTcpTiles() {}
    virtual void MarkFoundRs485Devices() {}
    virtual void MarkFoundTcpDevices() {}

    // The configuration screen.
    virtual void BuildBasicPage() {}
};
