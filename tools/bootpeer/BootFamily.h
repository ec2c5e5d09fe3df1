// What a device family's bootloader peer plugs into BootPeer: how requests are framed, how each is
// answered, and what a restart does. Called on the peer's thread only; a family that tests inspect
// guards its own state.
#pragma once

#include <QtCore/QByteArray>

/// What one request is, for matching a fault against it.
struct BootRequestInfo
{
    int function = -1;
    int subCommand = -1; // bootloader sub-command, -1 for other requests
    int block = -1;      // ordinal of this image block among all block requests received, -1 if none
};

enum class BootFault
{
    None,
    NoAnswer,        // stays silent; a block request is also not stored (the block is lost)
    BadCrc,          // the answer's CRC is damaged
    OtherSubCommand, // the answer names another bootloader sub-command (the block is stored)
    Late,            // answers a second late, past the shortest reply time-out (the block is stored)
    Chatter,         // sends a burst of noise on the line before its answer (the block is stored)
};

/// What a family does with one request.
struct BootAnswer
{
    QByteArray reply;     // whole frame with its CRC; empty: silence
    bool restart = false; // after the reply the device restarts: its terminal goes and comes back
};

class BootFamily
{
public:
    virtual ~BootFamily() = default;

    /// Length of the request at the start of `buffer`: 0 while more bytes are needed, -1 when the
    /// first byte starts no request of this family.
    virtual int RequestLength(const QByteArray& buffer) const = 0;
    /// What a CRC-checked request is.
    virtual BootRequestInfo Describe(const QByteArray& request) = 0;
    /// Answers a CRC-checked request; `fault` is the injected fault that applies to it.
    virtual BootAnswer Handle(const QByteArray& request, BootFault fault) = 0;
    /// The device has restarted (its terminal is away); it comes back in the state this leaves.
    virtual void Restarted() = 0;
};
