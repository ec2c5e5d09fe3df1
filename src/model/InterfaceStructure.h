// One interface description: the tabs and pages of the configuration screen, the monitoring screen,
// hardware variants and conversion targets, ramp/soak and rate programs, the usage record's content
// and the initial view mode. A default-constructed one stands for a device without interface
// description. Plain value types: copies share their lists; built on the loader thread, read-only
// afterwards.
#pragma once

#include <cstdint>

#include "model/Category.h"
#include "model/DeviceIdentification.h"
#include "model/DiagInfo.h"
#include "model/MonitoringScreen.h"
#include "model/PAInformation.h"
#include "model/RASInformation.h"
#include "model/SharedList.h"

class InterfaceIdentification
{
public:
    InterfaceIdentification() = default;
    InterfaceIdentification(int32_t version, DeviceIdentification deviceIdentification);

    /// The description's own revision; among descriptions of one device the highest one wins.
    int32_t GetVersion() const { return m_version; }
    /// The device description this interface pairs with.
    DeviceIdentification GetDeviceIdentification() const { return m_deviceIdentification; }

private:
    int32_t m_version = 0;
    DeviceIdentification m_deviceIdentification;
};

class ViewModeIdentification
{
public:
    ViewModeIdentification() = default;
    ViewModeIdentification(uint8_t viewModeDefault, bool viewIconVisible);

    /// Index of the configuration screen's main page that is active when the screen opens.
    uint8_t GetViewModeDefault() const { return m_viewModeDefault; }
    /// False: the configuration screen hides the tabs of its basic and resources pages.
    bool GetViewIconVisible() const { return m_viewIconVisible; }

private:
    uint8_t m_viewModeDefault = 2;
    bool m_viewIconVisible = true;
};

class InterfaceStructure
{
public:
    InterfaceStructure();
    InterfaceStructure(SharedList<Category> categories, InterfaceIdentification identification,
                       SharedList<CategoryOrder> order, MonitoringScreen monitoring,
                       SharedList<PAInformation> pas, RASInformation ras, RTSInformation rts,
                       DiagInfo diagInfo, ViewModeIdentification viewMode,
                       SharedList<PAInformation> modelConversion);

    /// The tabs of the configuration screen, in file order.
    SharedList<Category> GetCategories() const { return m_categories; }
    InterfaceIdentification GetIdentification() const { return m_identification; }
    SharedList<CategoryOrder> GetOrder() const { return m_order; }
    MonitoringScreen GetMonitoring() const { return m_monitoring; }
    /// The hardware variants of the model.
    SharedList<PAInformation> GetPAS() const { return m_pas; }
    /// The ramp/soak programs.
    RASInformation GetRAS() const { return m_ras; }
    /// The rate programs.
    RTSInformation GetRTS() const { return m_rts; }
    DiagInfo GetDiagInfo() const { return m_diagInfo; }
    ViewModeIdentification GetViewMode() const { return m_viewMode; }
    /// The models that a configuration of this model can be converted to.
    SharedList<PAInformation> GetModelConversion() const { return m_modelConversion; }

private:
    SharedList<Category> m_categories;
    InterfaceIdentification m_identification;
    SharedList<CategoryOrder> m_order;
    MonitoringScreen m_monitoring;
    SharedList<PAInformation> m_pas;
    RASInformation m_ras;
    RTSInformation m_rts;
    DiagInfo m_diagInfo;
    ViewModeIdentification m_viewMode;
    SharedList<PAInformation> m_modelConversion;
};
