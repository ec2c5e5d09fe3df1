// The expansion-modules window. For now it only owns the one rack of the running program and the map
// of the module descriptions that rack takes, which the main window fills and the favourites and
// screens read. Main thread.
#pragma once

#include <QtWidgets/QWidget>

#include "session/CModuleMap.h"
#include "session/CSlots.h"

class TFExternalModules : public QWidget
{
    Q_OBJECT

public:
    explicit TFExternalModules(QWidget* parent = nullptr);

    /// The current rack; created with 8 empty slots and kept for the whole run.
    CSlots& Rack() { return m_rack; }
    const CSlots& Rack() const { return m_rack; }

    /// The module descriptions the current rack device may hold, filled when a device is opened.
    TModuleMap moduleDescriptions;

private:
    CSlots m_rack;
};
