// The device usage record: 100 numbers telling how a device or an expansion module was configured,
// taken from the interface description's diagnostics block and ramp/soak programs and the cached
// values. Stateless; main thread (reads the value cache and the register logic).
#pragma once

#include <array>
#include <cstdint>

#include <QtCore/QString>

#include "model/DiagInfo.h"
#include "model/RASInformation.h"
#include "session/CUsageCounters.h"

namespace CParameterSummary {
using Record = std::array<int64_t, CUsageCounters::kRecordNumbers>;

/// What a summary needs beside the description and the cache.
struct TSummaryContext
{
    int slot = 0;                ///< 0 for the device itself, else the module's slot counted from 1
    bool hasRack = false;        ///< the device has a rack: the record ends with the marker 2
    QString passwordRegister;    ///< the register whose value is the device password
    bool defaultPassword = true; ///< the stored device password is the description's default
};

/// The ramp/soak numbers: time base, chained programs, programs in use, fewest and most segments in use
/// of a program in use, average segments in use per program in use times 100.
std::array<int64_t, 6> RampSoakNumbers(const RASInformation& programs);

/// The usage record of the description's diagnostics block and programs (see TSummaryContext).
Record Summarize(const DiagInfo& diagnostics, const RASInformation& programs, const TSummaryContext& context);
} // namespace CParameterSummary
