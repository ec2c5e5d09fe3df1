// The monitoring screen of an interface description: polling period, chart variables and units,
// diagnostic registers and status lamps. Plain value types: copies share their lists; built on the
// loader thread, read-only afterwards.
#pragma once

#include <cstdint>
#include <limits>

#include <QtCore/QString>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

/// One status lamp. Representation and LedColor are codes that the monitoring screen interprets.
class DiagStatus
{
public:
    DiagStatus(QString name, int32_t representation, int32_t ledColor,
               SharedList<RegisterIdentification> registers);

    QString GetName() const { return m_name; }
    int32_t GetRepresentation() const { return m_representation; }
    int32_t GetLedColor() const { return m_ledColor; }
    SharedList<RegisterIdentification> GetRegisters() const { return m_registers; }

private:
    QString m_name;
    int32_t m_representation = 0;
    int32_t m_ledColor = 0;
    SharedList<RegisterIdentification> m_registers;
};

class MonitoringScreen
{
public:
    /// Without a description the polling timer effectively never fires.
    static constexpr int32_t kDefaultRefreshIntervalMs = std::numeric_limits<int32_t>::max();

    MonitoringScreen();
    MonitoringScreen(int32_t refreshInterval, QString registerDecimalPlaces,
                     SharedList<RegisterIdentification> diagnosticInfo,
                     SharedList<RegisterIdentification> chart, SharedList<DiagStatus> listStatus,
                     SharedList<DiagStatus> listAdvancedStatus, SharedStringList units);

    /// Period of the polling timer in milliseconds.
    int32_t GetRefreshInterval() const { return m_refreshInterval; }
    QString GetRegisterDecimalPlaces() const { return m_registerDecimalPlaces; }
    SharedList<RegisterIdentification> GetDiagnosticInfoRegisters() const { return m_diagnosticInfo; }
    /// The chart's variables in trace order.
    SharedList<RegisterIdentification> GetChartRegisters() const { return m_chart; }
    SharedList<DiagStatus> GetListStatus() const { return m_listStatus; }
    SharedList<DiagStatus> GetListAdvancedStatus() const { return m_listAdvancedStatus; }
    /// The n-th entry belongs to the n-th chart register (a register identifier or a unit text). The
    /// two lists are matched by position only and may differ in length.
    SharedStringList GetChartUnits() const { return m_units; }

private:
    int32_t m_refreshInterval = kDefaultRefreshIntervalMs;
    QString m_registerDecimalPlaces;
    SharedList<RegisterIdentification> m_diagnosticInfo;
    SharedList<RegisterIdentification> m_chart;
    SharedList<DiagStatus> m_listStatus;
    SharedList<DiagStatus> m_listAdvancedStatus;
    SharedStringList m_units;
};
