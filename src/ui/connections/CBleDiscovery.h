// The Bluetooth LE discovery sequence of the scan screen without its window: a state machine that the
// Bluetooth LE worker advances by one step per call. It switches Bluetooth LE on, starts a discovery,
// then takes the discovered devices one by one and has each matched with a description, and ends its
// worker after the last device or when none arrives. What it does to the world goes through TOps, so
// the scan screen supplies the communication calls and the main-thread updates. Worker thread.
#pragma once

#include <cstdint>
#include <functional>

#include <QtCore/QString>

class CBleDiscovery
{
public:
    enum State : uint8_t
    {
        EnableComponent = 0,
        SwitchOn = 1,
        StartDiscovery = 2,
        WaitFirstDevice = 3,
        ConnectionParameters = 4,
        MatchDevice = 5,
        NextOrEnd = 6,
        End = 7,
        EndAfterFailedStart = 8,
    };

    /// Passes without a device, counted since the last match, after which the run ends.
    static constexpr int kMaxFailedPasses = 15;
    /// A discovered device that no description matches is asked this often, then passed over.
    static constexpr int kMaxMatchAttempts = 3;
    /// The wait for the first device: this many checks, kWaitStepMs apart.
    static constexpr int kWaitChecks = 100;
    static constexpr int kWaitStepMs = 20;

    static constexpr int kTextSearching = 1449;
    static constexpr int kTextFinished = 1450;
    static constexpr int kTextCannotSwitchOn = 1451;
    static constexpr int kTextNoBluetooth = 1452;
    static constexpr int kTextNothingFound = 1961;

    struct TOps
    {
        // Communication (worker thread).
        std::function<bool()> enableComponent; // the main window's component enabled, GATT client present
        std::function<bool()> enableBluetooth;
        std::function<bool()> startDiscovery;
        std::function<int()> deviceCount;
        /// The name at the current list position; "0" past the end.
        std::function<QString()> deviceName;
        std::function<void()> nextDevice;
        /// Sets the connection parameters of the Bluetooth LE medium.
        std::function<void()> setParameters;
        /// Matches the named device with the loaded descriptions (adding its record and tile).
        std::function<bool(const QString& name)> match;
        std::function<void()> resetTransport;
        std::function<void(int milliseconds)> wait;
        // The screen (each runs on the main thread).
        std::function<void(const QString& text)> showStatus;
        std::function<void(int textNumber, bool visible)> showLabel;
        std::function<void(bool shown)> showMatchedTile;
        std::function<void(bool enabled)> setPagerEnabled;
        std::function<void(bool busy)> setBusyCursor;
        std::function<void()> showNothingFound;
        std::function<void(const QString& line)> log;
        /// Asks the worker to end after this call, without waiting.
        std::function<void()> endWorker;
        /// Whether the worker was asked to stop (the scan screen's stop).
        std::function<bool()> stopRequested;
        /// Follows the sequence's idle flag (the scan screen's stop waits for it).
        std::function<void(bool idle)> setIdle;
    };

    /// One call of the worker.
    void Step(const TOps& ops);
    /// The worker's end handler (main thread).
    void Finished(const TOps& ops);

    State GetState() const { return m_state; }
    int FailedPasses() const { return m_failedPasses; }
    bool Matched() const { return m_matched; }
    /// Cleared when the page is entered or restarted.
    void SetMatched(bool matched) { m_matched = matched; }
    bool NothingFoundShown() const { return m_nothingFoundShown; }
    bool Error() const { return m_error; }
    bool Idle() const { return m_idle; }

private:
    void Run(const TOps& ops);
    void Fail(const TOps& ops, int textNumber, State next);
    void SetIdle(const TOps& ops, bool idle);

    State m_state = EnableComponent;
    int m_failedPasses = 0;
    int m_matchAttempts = 0;
    bool m_error = false;
    bool m_matched = false;
    bool m_nothingFoundShown = false;
    bool m_idle = true;
};
