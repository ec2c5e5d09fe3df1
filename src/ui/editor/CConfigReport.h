// The configuration report: one row per displayable parameter of the device's third category (and of
// the plugged modules), laid out as an A4 document with a title block and a table whose header repeats
// on every page, printed or written as PDF. No widgets; main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QPageRanges>
#include <QtGui/QTextDocument>

#include "model/Device.h"

class CSlots;
class QDateTime;
class QPagedPaintDevice;

/// One row of the report.
struct Config_Report_Data
{
    QString mnemonic;
    QString parameter;
    QString value;

    bool operator==(const Config_Report_Data& other) const = default;
};

namespace CConfigReport {
/// A module plugged in the rack with its description; slot counted from 1.
struct TReportModule
{
    int slot = 0;
    Device description;
};

/// The title block's values.
struct TReportHeader
{
    QString device;
    QString firmware;
    QString serialNumber;
    QString model;
    QString timestamp;
    QString mnemonicFont;
};

/// The slots (from 1) that hold a module: not a continuation, module id not 0.
QList<int> OccupiedSlots(const CSlots& rack);

/// Where the rows come from: the register identifiers of each screen of the device's third category,
/// and of each plugged module's first screen (its slot from 1 and its description's identifiers).
struct TReportSource
{
    QList<QStringList> screens;
    QList<std::pair<int, QStringList>> modules;
};
using TIsDisplayable = std::function<bool(const QString&)>;
using TRowOf = std::function<Config_Report_Data(const QString& id)>;
/// The rows of a source: each displayable device register, then (with a rack) each displayable module
/// register named id + "_EXT_MOD_" + slot, its parameter followed by " (Slot n)" when the slot is
/// occupied.
std::vector<Config_Report_Data> AssembleRows(const TReportSource& source, bool hasRack,
                                             const QList<int>& occupiedSlots,
                                             const TIsDisplayable& isDisplayable, const TRowOf& rowOf);

/// The row of one register of the current device: mnemonic, translated name and the translated text
/// its list page shows (decimals and options alike, for a module register as for the device's).
Config_Report_Data ReportRow(const QString& uniqueIdentifier);

/// The rows: the displayable registers of the device's third category, screen by screen; then, with
/// a rack, those of each module's first screen of its third category, named for their slot.
std::vector<Config_Report_Data> BuildReportRows(const Device& device, bool hasRack,
                                                const QList<TReportModule>& modules,
                                                const QList<int>& occupiedSlots);

/// The report as one document (the title block and one table of every row), with the rows and the
/// title values it was made of: printing lays it out page by page from those.
class CReportDocument final : public QTextDocument
{
public:
    CReportDocument(std::vector<Config_Report_Data> rows, TReportHeader header);

    const std::vector<Config_Report_Data>& Rows() const { return m_rows; }
    const TReportHeader& Header() const { return m_header; }

private:
    std::vector<Config_Report_Data> m_rows;
    TReportHeader m_header;
};

/// The report as a document laid out for A4 with 10 mm margins.
std::unique_ptr<CReportDocument> BuildReportDocument(const std::vector<Config_Report_Data>& rows,
                                                     const TReportHeader& header);
/// Lays the report out on the device's pages (A4, 10 mm margins) and paints it. Each page is laid
/// out on its own, as a document of the rows that fit it, so the cost grows with the rows, not faster.
void PrintReport(const CReportDocument& report, QPagedPaintDevice& device);
/// The time of the report in the short date and time form of a program language, the year in full.
QString ReportTimestamp(const QDateTime& when, int language);
/// Writes the document as a PDF file, whole or not at all: on failure a file of that name is left as
/// it was, error (when given) says why and reason (when given) gives the file's reason alone, in the
/// program's language (empty when the file was not what failed). pages: the pages to write, all when
/// empty.
bool WriteReportPdf(const CReportDocument& report, const QString& path, QString* error = nullptr,
                    QString* reason = nullptr, const QPageRanges& pages = {});
} // namespace CConfigReport
