// The panel-controller family's side of a serial update: the running application (identification, the
// restart command) and the bootloader's message protocol over function 43: commands with a polled
// status, the image description, 128-byte blocks received as broadcasts, the list of blocks it missed
// and the model's own message. Thread-safe: the peer calls it on its thread while a test inspects it.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>

#include "BootFamily.h"
#include "DeviceSimulator.h"

struct ControllerPeerSettings
{
    uint8_t address = 1;
    uint16_t deviceId = 96;
    uint16_t bootloaderId = 0x0200;
    uint16_t appVersion = 100;
    /// The version the application reports after a whole, checked image was written and updated.
    uint16_t newVersion = 0;
    /// Status polls that read "busy" (3) before a command finishes.
    int busyPolls = 1;
    /// When not -1, the write check's status stays this value (e.g. 255: busy for ever).
    int checkStatus = -1;
    uint32_t serialNumber = 0x0001E240;
};

class ControllerBootFamily : public BootFamily
{
public:
    static constexpr int kMei = 0x2B;
    static constexpr int kTypeImage = 2;
    static constexpr int kTypeResendList = 4;
    static constexpr int kTypeCommand = 5;
    static constexpr int kTypeStatus = 6;
    static constexpr int kTypeBlock = 8;
    static constexpr int kTypeModel = 101;
    /// BootRequestInfo::subCommand of a command message: this plus the command number.
    static constexpr int kCommandBase = 1000;
    static constexpr int kCommandStart = 1;
    static constexpr int kCommandBootloader = 2;
    static constexpr int kCommandCheck = 4;
    static constexpr int kCommandUpdate = 6;
    static constexpr int kReportedUpdate = 7;
    static constexpr int kCommandErase = 8;
    static constexpr int kBlockBytes = 128;
    static constexpr uint32_t kBlockBase = 0x80000;

    explicit ControllerBootFamily(const ControllerPeerSettings& settings = {});

    int RequestLength(const QByteArray& buffer) const override;
    BootRequestInfo Describe(const QByteArray& request) override;
    BootAnswer Handle(const QByteArray& request, BootFault fault) override;
    void Restarted() override;

    bool InBootloader() const;
    uint16_t AppVersion() const;
    /// The image bytes received, in address order.
    QByteArray ReceivedImage() const;
    /// Block messages received, in order of arrival, as block numbers.
    QList<int> BlocksReceived() const;
    /// Resend lists sent.
    QList<QList<int>> ResendLists() const;
    /// What the image description said; -1 until received.
    qint64 AnnouncedLength() const;
    int AnnouncedCrc() const;
    int AnnouncedBootloaderId() const;
    bool ModelMessageReceived() const;

private:
    enum class Pending
    {
        None,
        Bootloader,
        Application,
    };

    QByteArray Message(const QByteArray& request, BootFault fault);
    QByteArray Command(int command);
    QList<int> MissingBlocks() const;
    void EnterMode(bool bootloader);

    mutable QMutex m_mutex;
    const ControllerPeerSettings m_settings;
    DeviceSimulator m_device;
    bool m_inBootloader = false;
    uint16_t m_appVersion = 0;
    Pending m_pending = Pending::None;
    bool m_erased = false;
    bool m_updated = false;
    int m_lastCommand = 0;
    int m_status = 0;
    int m_busyLeft = 0;
    qint64 m_length = -1;
    int m_crc = -1;
    int m_bootloaderId = -1;
    bool m_model = false;
    QByteArray m_memory;
    QByteArray m_written;
    QList<int> m_blocks;
    QList<QList<int>> m_resendLists;
    int m_blockRequests = 0;
};
