// The batch send: the configuration of the configuration screen written into many devices of its
// model, one after the other, as each is connected in turn on the same connection. This class decides
// every step and every end; the one who runs it (the configuration screen) shows the dialogs and does
// the device reads and writes through TSide. Main thread; a run blocks until the batch ends.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include "comm/CCommunicationOperations.h"

class CBatchSend
{
public:
    static constexpr int kModeAddress = 0;    // every device gets the one fixed address
    static constexpr int kModeRange = 1;      // the n-th device gets the n-th address of the list
    static constexpr int kModeAutoSet = 2;    // the n-th device gets n
    static constexpr int kModeAsk = 3;        // the operator types each device's address
    static constexpr int kModeNoAddress = 10; // the bus address is not written
    static constexpr int kMinAddress = 1;
    static constexpr int kMaxAddress = 255;
    /// A rack device needs this pause before it is asked again.
    static constexpr int kRackPauseMs = 100;
    static constexpr int kPasswordReadAttempts = 3;
    // Identification answers that carry no device identifier of their own.
    static constexpr int kWalkProductCode = 1200;
    static constexpr int kFixedProductCode = 1500;
    static constexpr int kFixedDeviceIdentifier = 80;

    static constexpr int kTextNoDevice = 249;
    static constexpr int kTextOtherDevice = 250;
    static constexpr int kTextPasswordNotRead = 252;
    static constexpr int kTextNotWritten = 1412;
    static constexpr int kTextAddressesGiven = 3730;

    enum class State
    {
        Identifying,
        ChoosingAddress,
        CheckingPassword,
        Writing,
        WaitingForNext,
        Ended,
    };

    enum class End
    {
        None,               // still running
        FirstNotIdentified, // before the loop: nothing answered
        FirstOtherDevice,   // before the loop: another model or firmware
        NotIdentified,
        OtherDevice,
        AddressCancelled,
        AddressNotNumber,
        AddressOutOfRange,
        AddressesUsedUp, // the list's last address, or 255, was given: no device is asked for after it
        PasswordCancelled,
        SessionNotOpened,
        WriteFailed,
        NextCancelled,
    };

    enum class PasswordAnswer
    {
        Apply, // the expected password was typed
        Cancel,
        Skip,
    };

    struct TArguments
    {
        int mode = kModeNoAddress;
        bool validatePassword = false;
        QString password; // the batch password, four digits at least
        QList<uint8_t> addresses;
        bool statistics = false; // usage statistics are collected (feedback on, telemetry not disabled)
    };

    /// What the configuration says the devices must be.
    struct TConfigured
    {
        int deviceIdentifier = 0;
        int firmwareVersion = 0;
        bool hasRack = false;
    };

    /// The dialogs and device operations a run asks for.
    class TSide
    {
    public:
        TSide() = default;
        TSide(const TSide&) = delete;
        TSide& operator=(const TSide&) = delete;
        virtual ~TSide() = default;

        /// The identification of the device on the connection; nullopt when none answers.
        virtual std::optional<TInfoIndentification> Identify() = 0;
        /// The description's device identifier register read from the device; nullopt when not read.
        virtual std::optional<int> ReadDeviceIdentifierRegister() = 0;
        /// One read of the device's password register; nullopt when not read.
        virtual std::optional<int16_t> ReadPasswordRegister() = 0;
        virtual void Pause(int ms) = 0;
        /// The first device is the configured one: the batch is under way.
        virtual void Start() = 0;
        /// The registers to write and their values are taken from the configuration now, before this
        /// device's reads can touch the cached values.
        virtual void TakeValues() = 0;
        /// The address prompt with the proposed address; nullopt when cancelled, else the typed text.
        virtual std::optional<QString> AskAddress(int proposed) = 0;
        /// The prompt for the device's own password.
        virtual PasswordAnswer AskPassword(const QString& devicePassword) = 0;
        /// Shows the write of the device at that address under way, puts the taken values back and
        /// writes what goes first; the writes up to CloseSessions use `password`. False, with nothing
        /// written and no session opened, when the write would refuse the configuration (told).
        virtual bool BeginWrite(int address, const QString& password) = 0;
        /// 0 when the module and device sessions are open.
        virtual int OpenSessions() = 0;
        /// The configuration's registers; false when they were not written (the page said why).
        virtual bool WriteConfiguration() = 0;
        /// The bus address the configuration holds, taken with the values; nullopt when it holds none.
        virtual std::optional<int> ConfiguredBusAddress() = 0;
        /// The device's new bus address; a communication result code.
        virtual int WriteBusAddress(int address) = 0;
        /// Ends the module and device sessions; `busAddress`: the new address the device took, where
        /// it answers now (nullopt: the connection's own).
        virtual void CloseSessions(std::optional<int> busAddress) = 0;
        virtual void EndWrite() = 0;
        /// Usage statistics of one device written; `first`: the first of this batch.
        virtual void CountWritten(bool first) = 0;
        virtual void ShowMessage(int textNumber) = 0;
        virtual void ShowResultCode(int code) = 0;
        /// Waits until the next device is connected; false when the operator ends the batch.
        virtual bool WaitForNextDevice() = 0;
        /// The end of a batch that passed its first check: usage record, overlay and progress off.
        virtual void Finish() = 0;
    };

    CBatchSend(const TArguments& arguments, const TConfigured& configured, TSide& side);

    /// Runs the batch to its end.
    End Run();

    State CurrentState() const { return m_state; }
    /// Devices written, and devices passed over (password skipped or not read), so far.
    int DevicesWritten() const { return m_written; }
    int DevicesSkipped() const { return m_skipped; }

    /// The second code of an identification: the device identifier register's value for product code
    /// 1200 (when it was read), 80 for 1500, else the identification's own.
    static int DeviceIdentifierOf(const TInfoIndentification& info, std::optional<int> identifierRegister);
    /// Same identifier and the same firmware version in tens.
    static bool IsConfiguredDevice(const TConfigured& configured, int deviceIdentifier, int firmwareVersion);
    /// The device password as the batch compares it: four digits at least.
    static QString PasswordText(int value);

private:
    /// Whether the device on the connection is the configured one; nullopt when none answers.
    std::optional<bool> CheckDevice();
    void Identifying();
    void ChoosingAddress();
    void CheckingPassword();
    void Writing();
    void WaitingForNext();
    /// The mode has given its last address: the device just passed was the batch's last.
    bool AddressesGiven() const;
    void Stop(End end);

    TArguments m_arguments;
    TConfigured m_configured;
    TSide& m_side;
    State m_state = State::Identifying;
    End m_end = End::None;
    int m_address = 0;
    int m_listPosition = 0;
    bool m_firstWritten = true;
    QString m_sessionPassword;
    int m_written = 0;
    int m_skipped = 0;
};
