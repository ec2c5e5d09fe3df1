// What the monitoring screen shows and reads besides the description's own lists: the rows of the
// modules column and of the inputs-and-outputs column, built once from the rack, the module
// descriptions and the hardware set. Plain values; built on the main thread, read by the worker.
#pragma once

#include <cstdint>

#include <QtCore/QList>
#include <QtCore/QString>

#include "model/Device.h"
#include "session/CModuleMap.h"
#include "session/CSlots.h"

namespace CMonitoringPlan {
/// Rows a lamp column has.
inline constexpr int kColumnRows = 25;
/// Chart slots; the chart registers after the first four have none.
inline constexpr int kChartSlots = 4;

inline constexpr int kChannelDiscreteInput = 1;
inline constexpr int kChannelCoil = 3;

/// One row of the modules column: the module's own row (its slot index) and its text.
struct TModuleRow
{
    int slotIndex = 0;
    QString text;
};

/// One row of the inputs-and-outputs column, and the read that fills it.
struct TIoPoint
{
    bool coil = false;
    /// 0 for the device's own points, else slot index + 1.
    int slotNumber = 0;
    /// The point's number among its kind within the device or the module, from 0.
    int channel = 0;
    /// The device address a module point is read from (own points are read all at once).
    int address = 0;
    QString label;
};

struct TPlan
{
    bool hasRack = false;
    int moduleCount = 0;
    bool hasIo = false;
    uint32_t diCount = 0;
    uint32_t coilCount = 0;
    int moduleDiCount = 0;
    int moduleCoilCount = 0;
    QList<TModuleRow> moduleRows;
    QList<TIoPoint> ioPoints;
    /// Slots whose module has no description: neither shown in the I/O column nor read.
    QList<int> undescribedSlots;
};

/// The plan for the device: its rack (a copy of the window's), the module descriptions by key and the
/// hardware set (bits 0-7 own inputs, 8-23 own coils, counted not placed). A device without a rack
/// looks at no slot. The module rows' serial texts are taken from the value cache.
TPlan Build(const Device& device, const CSlots& rack, const TModuleMap& modules, uint32_t hardwareSet);

/// The cache name of an I/O point ("COIL_0_3", "DISCRETE_INPUT_2_0").
QString PointName(const TIoPoint& point);
} // namespace CMonitoringPlan
