/*
 * Fills in the status lamp and monitoring screen values by moving the by-value arguments into the
 * members, so handing over a list passes a pointer and not its entries. Only the default
 * constructor creates lists of its own.
 */
#include "model/MonitoringScreen.h"

#include <utility>

DiagStatus::DiagStatus(QString name, int32_t representation, int32_t ledColor,
                       SharedList<RegisterIdentification> registers)
    : m_name(std::move(name))
    , m_representation(representation)
    , m_ledColor(ledColor)
    , m_registers(std::move(registers))
{
}

// Starts with empty lists instead of null ones, so a reader can walk them without a null test. The
// interval keeps the header's default of 2147483647 ms, almost 25 days.
MonitoringScreen::MonitoringScreen()
    : m_diagnosticInfo(MakeSharedList<RegisterIdentification>())
    , m_chart(MakeSharedList<RegisterIdentification>())
    , m_listStatus(MakeSharedList<DiagStatus>())
    , m_listAdvancedStatus(MakeSharedList<DiagStatus>())
    , m_units(MakeSharedStringList())
{
}

// Lists are stored exactly as given: a null pointer stays null.
MonitoringScreen::MonitoringScreen(int32_t refreshInterval, QString registerDecimalPlaces,
                                   SharedList<RegisterIdentification> diagnosticInfo,
                                   SharedList<RegisterIdentification> chart,
                                   SharedList<DiagStatus> listStatus,
                                   SharedList<DiagStatus> listAdvancedStatus, SharedStringList units)
    : m_refreshInterval(refreshInterval)
    , m_registerDecimalPlaces(std::move(registerDecimalPlaces))
    , m_diagnosticInfo(std::move(diagnosticInfo))
    , m_chart(std::move(chart))
    , m_listStatus(std::move(listStatus))
    , m_listAdvancedStatus(std::move(listAdvancedStatus))
    , m_units(std::move(units))
{
}
