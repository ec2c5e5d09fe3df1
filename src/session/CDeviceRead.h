// Reading a connected device into the value cache before its configuration screen opens: the
// description's read blocks, then the blocks of every plugged expansion module; and pulling values
// that break their limits back into range. Free functions; run on the caller's thread (the main window
// reads on its device worker, the window answering meanwhile).
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include "model/Device.h"
#include "session/CModuleRack.h"

namespace CDeviceRead {
/// One read that failed: the block number and address window, the slot of a module block (0 for the
/// device's own blocks) and the communication result.
struct TReadFailure
{
    int slotNumber = 0;
    int block = 0;
    int firstAddress = 0;
    int lastAddress = 0;
    int result = 0;
    /// When the device answered with a refusal: the first and last of the registers read that the
    /// refused request asked for (the same one for one register); empty when it did not answer.
    QString refusedFirst;
    QString refusedLast;
};

struct TReadOutcome
{
    /// 0 when every read succeeded; else the result of the first read that failed.
    int result = 0;
    /// Every failed read, in order: a failed module block no longer hides behind a later success.
    QList<TReadFailure> failures;
    /// The identifier of a register whose default value is not a number (the reading stopped there).
    QString badDefault;
    bool Ok() const { return result == 0 && badDefault.isEmpty(); }
};

/// What the reading is for. Before monitoring every device block is read whatever its format, read
/// switch or register kinds (the poller relies on those values), defaults are not stored, and each
/// plugged module gets its first two blocks read even when a device block failed.
enum class TReadMode
{
    Configuration,
    Monitoring,
};

/// Result of ReadDevice when a default value did not convert.
inline constexpr int kDefaultNotNumber = -100;

/// Reads the device's registers block by block (or the whole list at once when the description has no
/// blocks), then, when every block was read, the blocks of each module starting in a slot of the rack.
/// A rack description first gets every register's default value in the cache. Log lines as it goes.
TReadOutcome ReadDevice(const Device& device, const CSlots& rack, const TModuleMap& modules,
                        const CModuleRack::TLog& log, TReadMode mode = TReadMode::Configuration);

/// One line per failure, for the message and the log ("block 2 (40 -> 59)", "module slot 3 block 0 …").
QString DescribeFailures(const TReadOutcome& outcome);
/// The text number that opens the message of a failed reading: the device did not answer, or, when
/// every failure was a refusal, it answered and refused.
int FailureHeadline(const TReadOutcome& outcome);

/// Whether the description's values are pulled back into range after reading (device 74 or 77, or a
/// rack).
bool NeedsRangeRepair(const Device& device);

/// Replaces every cached value outside its limits: by its default value in a rack description, else by
/// the limit it broke. The identifier of a register whose default is not a number, and nothing changed
/// from there on; empty when all went through.
QString RepairRanges(const Device& device);
} // namespace CDeviceRead
