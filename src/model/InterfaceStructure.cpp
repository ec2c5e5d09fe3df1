/*
 * Gathers the parts of a device's interface description into one value. Arguments are taken by
 * value and moved into the members, so lists change hands as pointers and their entries stay
 * shared with other holders.
 */
#include "model/InterfaceStructure.h"

#include <utility>

InterfaceIdentification::InterfaceIdentification(int32_t version, DeviceIdentification deviceIdentification)
    : m_version(version)
    , m_deviceIdentification(std::move(deviceIdentification))
{
}

ViewModeIdentification::ViewModeIdentification(uint8_t viewModeDefault, bool viewIconVisible)
    : m_viewModeDefault(viewModeDefault)
    , m_viewIconVisible(viewIconVisible)
{
}

// Creates the four lists so that an empty structure can be walked without null checks; the
// remaining members rely on their own default construction.
InterfaceStructure::InterfaceStructure()
    : m_categories(MakeSharedList<Category>())
    , m_order(MakeSharedList<CategoryOrder>())
    , m_pas(MakeSharedList<PAInformation>())
    , m_modelConversion(MakeSharedList<PAInformation>())
{
}

// List pointers are stored as they come, null included. The pas and modelConversion arguments have
// the same type, so exchanging them would compile.
InterfaceStructure::InterfaceStructure(SharedList<Category> categories,
                                       InterfaceIdentification identification,
                                       SharedList<CategoryOrder> order, MonitoringScreen monitoring,
                                       SharedList<PAInformation> pas, RASInformation ras, RTSInformation rts,
                                       DiagInfo diagInfo, ViewModeIdentification viewMode,
                                       SharedList<PAInformation> modelConversion)
    : m_categories(std::move(categories))
    , m_identification(std::move(identification))
    , m_order(std::move(order))
    , m_monitoring(std::move(monitoring))
    , m_pas(std::move(pas))
    , m_ras(std::move(ras))
    , m_rts(std::move(rts))
    , m_diagInfo(std::move(diagInfo))
    , m_viewMode(viewMode)
    , m_modelConversion(std::move(modelConversion))
{
}
