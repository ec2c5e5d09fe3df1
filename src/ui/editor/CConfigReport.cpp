/*
 * Turns a device's configuration into a report that can be shown, printed or saved as PDF.
 * BuildReportRows collects register ids from the interface descriptions of the device and its
 * modules, and AssembleRows turns the displayable ones into rows through ReportRow.
 * CReportDocument lays all rows out as one document, while PrintReport takes only its rows and
 * header and lays out a small document for each page. WriteReportPdf runs PrintReport into memory
 * and writes the file only when the result is complete.
 */
#include "ui/editor/CConfigReport.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageRanges>
#include <QtGui/QPagedPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>
#include <QtSvg/QSvgRenderer>

#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/Category.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "session/CModuleRack.h"
#include "session/CSlots.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/pages/CRegisterRows.h"

namespace CConfigReport {
namespace {
// Counted from zero, so 2 is the third category.
constexpr int kReportCategory = 2;
constexpr int kTextMnemonic = 44;
constexpr int kTextParameter = 6;
constexpr int kTextValue = 7;
constexpr int kTextTimestamp = 121;
constexpr int kTextFirmware = 29;
constexpr int kTextDevice = 120;
constexpr int kTextSerialNumber = 150;
constexpr int kTextModel = 1382;
constexpr double kMarginMm = 10.0;
// The logo's room in the title block, in picture pixels and as printed.
constexpr QSize kLogoRoom(207, 175);
constexpr int kLogoPrintedWidth = 150;

SharedList<InterfaceScreen> ThirdCategoryScreens(const Device& device)
{
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    // Index 2 needs at least three categories. With fewer, null is returned, which the callers
    // take as nothing to report.
    if (!categories || categories->size() <= kReportCategory) {
        return nullptr;
    }
    return categories->at(kReportCategory)->GetScreens();
}

/// The program's own logo, in its proportions, as wide as the title block gives it room.
QImage Logo()
{
    QSvgRenderer renderer(CAppearance::PicturePath(QString::fromLatin1(CAppearance::kProgramLogo)));
    // Fits the logo into the room without distortion: a picture of 400 by 100 becomes 207 by 51.
    // When the picture cannot be loaded, the image has the full room's size and stays transparent,
    // so the title block keeps its shape and InsertTitle still has a width to divide by.
    const QSize size = renderer.isValid() ? renderer.defaultSize().scaled(kLogoRoom, Qt::KeepAspectRatio)
                                          : kLogoRoom;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
} // namespace

Config_Report_Data ReportRow(const QString& id)
{
    const auto reg = CRegistersLogicController::FindRegister(id);
    const auto information = reg ? reg->GetInformation() : nullptr;
    // Comes before the display text is read below; the other way round, the row would show the
    // text as it stood before composing. An id without a register still gives a row, with empty
    // mnemonic and parameter.
    CRegistersLogicController::ComposeValue(id);
    // A secret register gets four asterisks whatever its value, so not even its length shows; its
    // display text is not fetched at all.
    const QString value =
        CRegisterRows::IsSecretRegister(id, information)
            ? QStringLiteral("****")
            : CTranslationController::Translate(CRegistersLogicController::GetDisplayText(id, false, false));
    return {information ? information->GetMnemonic() : QString(),
            information ? CTranslationController::Translate(information->GetExpandedName()) : QString(),
            value};
}

QList<int> OccupiedSlots(const CSlots& rack)
{
    QList<int> occupied;
    for (int k = 0; k < static_cast<int>(rack.GetSlotCount()); ++k) {
        const CSlot slot = rack.GetSlot(k);
        // Continuation slots are left out, so a module is listed under one slot only. The index
        // counts from 0 but the list from 1: modules at indexes 0 and 2 give {1, 3}, the numbering
        // AssembleRows compares with.
        if (!slot.IsContinuation() && !slot.IsEmpty() && slot.GetModule().GetId() != 0) {
            occupied.append(k + 1);
        }
    }
    return occupied;
}

std::vector<Config_Report_Data> AssembleRows(const TReportSource& source, bool hasRack,
                                             const QList<int>& occupiedSlots,
                                             const TIsDisplayable& isDisplayable, const TRowOf& rowOf)
{
    std::vector<Config_Report_Data> rows;
    // Rows keep the order of the screens and of the ids in them. Nothing is merged, so an id that
    // stands on two screens gives two rows.
    for (const QStringList& screen : source.screens) {
        for (const QString& id : screen) {
            if (isDisplayable(id)) {
                rows.push_back(rowOf(id));
            }
        }
    }
    // Without a rack the module registers are left out, even if the source lists some.
    if (!hasRack) {
        return rows;
    }
    for (const auto& [slot, registers] : source.modules) {
        for (const QString& base : registers) {
            // Module registers are described without their slot; the full id adds it, so base
            // "ABC" in slot 3 is looked up as "ABC_EXT_MOD_3". Both the display check and the row
            // use this full id.
            const QString id = base + QStringLiteral("_EXT_MOD_") + QString::number(slot);
            if (!isDisplayable(id)) {
                continue;
            }
            Config_Report_Data row = rowOf(id);
            // The slot caption tells apart rows of equal modules in different slots. A displayable
            // register whose slot is not in the list still gets its row, only without the caption.
            if (occupiedSlots.contains(slot)) {
                row.parameter += QStringLiteral(" (") + CSlots::Caption(slot) + QLatin1Char(')');
            }
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<Config_Report_Data> BuildReportRows(const Device& device, bool hasRack,
                                                const QList<TReportModule>& modules,
                                                const QList<int>& occupiedSlots)
{
    // A screen without registers gives an empty list, which adds no rows later.
    const auto idsOf = [](const InterfaceScreen& screen) {
        QStringList ids;
        if (const auto registers = screen.GetRegisters()) {
            for (const auto& entry : std::as_const(*registers)) {
                ids.append(entry->GetUniqueIdentifier());
            }
        }
        return ids;
    };
    TReportSource source;
    if (const auto screens = ThirdCategoryScreens(device)) {
        for (const auto& screen : std::as_const(*screens)) {
            source.screens.append(idsOf(*screen));
        }
    }
    for (const TReportModule& module : modules) {
        const auto screens = ThirdCategoryScreens(module.description);
        // The device contributes all screens of its third category, a module only the first one.
        // The emptiness check has to come before first(), which needs an element.
        if (screens && !screens->isEmpty()) {
            source.modules.append({module.slot, idsOf(*screens->first())});
        }
    }
    return AssembleRows(source, hasRack, occupiedSlots, CRegistersLogicController::IsDisplayable, ReportRow);
}

namespace {
/// The report's margin and font, without content.
void SetUpDocument(QTextDocument& document)
{
    // The page margins come from the device's page layout in PrintReport; a document margin would
    // be added on top of them.
    document.setDocumentMargin(0);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    document.setDefaultFont(font);
}

void InsertTitle(QTextDocument& document, QTextCursor& cursor, const TReportHeader& header)
{
    const QImage picture = Logo();
    // Resources belong to one document, so each document built here registers the picture anew.
    // The image format below finds it by the same name.
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("orvalis:logo")), picture);
    // Title block: the logo at the left, five label and value rows at the right.
    QTextTableFormat titleFormat;
    titleFormat.setBorder(0);
    titleFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    titleFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 40),
                                           QTextLength(QTextLength::PercentageLength, 30),
                                           QTextLength(QTextLength::PercentageLength, 30)});
    QTextTable* title = cursor.insertTable(5, 3, titleFormat);
    // Joins the first column over all five rows to hold the logo. The 5 here, in insertTable and
    // in the loop below must match the number of entries in lines.
    title->mergeCells(0, 0, 5, 1);
    QTextImageFormat logo;
    logo.setName(QStringLiteral("orvalis:logo"));
    logo.setWidth(kLogoPrintedWidth);
    // The height follows the picture's proportions: 207 by 51 pixels, printed 150 wide, comes out
    // about 37 high. The cast keeps the division from being cut to whole numbers.
    logo.setHeight(static_cast<qreal>(kLogoPrintedWidth) * picture.height() / picture.width());
    title->cellAt(0, 0).firstCursorPosition().insertImage(logo);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontPointSize(10);
    const std::pair<int, QString> lines[] = {{kTextDevice, header.device},
                                             {kTextFirmware, header.firmware},
                                             {kTextSerialNumber, header.serialNumber},
                                             {kTextModel, header.model},
                                             {kTextTimestamp, header.timestamp}};
    for (int r = 0; r < 5; ++r) {
        // Some captions end in ": " for the screens that run the value on; the report has a column for it.
        QString caption = CTranslationController::GetText(lines[r].first).trimmed();
        // The trim before this takes off the space after the colon, the one below any space in
        // front of it: "Type : " becomes "Type :" and then "Type".
        if (caption.endsWith(QLatin1Char(':'))) {
            caption = caption.chopped(1).trimmed();
        }
        title->cellAt(r, 1).firstCursorPosition().insertText(caption, italic);
        QTextCursor valueCursor = title->cellAt(r, 2).firstCursorPosition();
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        valueCursor.setBlockFormat(right);
        valueCursor.insertText(lines[r].second.isEmpty() ? QStringLiteral("-----") : lines[r].second, italic);
    }
    // insertTable leaves the cursor inside the new table. Without the move to the end, the
    // parameter table would be nested in the title block; the extra block keeps the two tables
    // apart.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
}

/// The parameter table of rows [first, last); its first row is the header, repeated at the top of
/// every page the table runs onto.
QTextTable* InsertParameterTable(QTextCursor& cursor, const std::vector<Config_Report_Data>& rows,
                                 size_t first, size_t last, const QString& mnemonicFont)
{
    QTextTableFormat tableFormat;
    tableFormat.setHeaderRowCount(1);
    tableFormat.setBorder(1);
    tableFormat.setCellSpacing(0);
    tableFormat.setBorderBrush(QBrush(Qt::black));
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tableFormat.setBorderCollapse(true);
    tableFormat.setCellPadding(3);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 19),
                                           QTextLength(QTextLength::PercentageLength, 53),
                                           QTextLength(QTextLength::PercentageLength, 28)});
    // One row more than the data, for the header. With first equal to last the table is the header
    // alone, which is what a report without rows shows.
    QTextTable* table = cursor.insertTable(static_cast<int>(last - first) + 1, 3, tableFormat);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(10);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    const int headers[] = {kTextMnemonic, kTextParameter, kTextValue};
    for (int c = 0; c < 3; ++c) {
        QTextCursor cell = table->cellAt(0, c).firstCursorPosition();
        cell.setBlockFormat(centred);
        cell.insertText(CTranslationController::GetText(headers[c]), bold);
    }
    QTextCharFormat mnemonicFormat;
    // With no font given, the mnemonic column keeps the document's default font.
    if (!mnemonicFont.isEmpty()) {
        mnemonicFormat.setFontFamilies({mnemonicFont});
    }
    QTextCharFormat plain;
    for (size_t r = first; r < last; ++r) {
        const Config_Report_Data& row = rows[r];
        const QString texts[] = {row.mnemonic, row.parameter, row.value};
        for (int c = 0; c < 3; ++c) {
            // Table rows count from this piece's first row, with the header at 0: when first is
            // 40, report row 42 goes into table row 3.
            QTextCursor cell = table->cellAt(static_cast<int>(r - first) + 1, c).firstCursorPosition();
            cell.setBlockFormat(centred);
            cell.insertText(texts[c], c == 0 ? mnemonicFormat : plain);
        }
    }
    return table;
}

/// A document of one page's worth of the report: the title block when it is the first page, then the
/// table of rows [first, last).
struct TPagePiece
{
    QTextDocument document;
    // Owned by the document above, so it is valid only as long as the piece lives.
    QTextTable* table = nullptr;
};

std::unique_ptr<TPagePiece> PagePiece(const CReportDocument& report, size_t first, size_t last,
                                      const QSizeF& page)
{
    auto piece = std::make_unique<TPagePiece>();
    SetUpDocument(piece->document);
    QTextCursor cursor(&piece->document);
    // Row 0 stands only on page one, so the title is laid out there and takes its share of that
    // page's height. A larger retry of the first page gets it again.
    if (first == 0) {
        InsertTitle(piece->document, cursor, report.Header());
    }
    piece->table = InsertParameterTable(cursor, report.Rows(), first, last, report.Header().mnemonicFont);
    // This height is where the layout breaks pages, and RowsOnFirstPage reads it back to find the
    // break.
    piece->document.setPageSize(page);
    return piece;
}

/// How many of the piece's rows the layout puts on its first page.
size_t RowsOnFirstPage(const TPagePiece& piece, size_t rows)
{
    const QAbstractTextDocumentLayout* layout = piece.document.documentLayout();
    const qreal pageHeight = piece.document.pageSize().height();
    size_t onPage = 0;
    while (onPage < rows) {
        const QTextBlock block =
            piece.table->cellAt(static_cast<int>(onPage) + 1, 0).firstCursorPosition().block();
        // The layout counts height on through its pages, so text that starts at or below the page
        // height is on a later page. With a height of 785 and row tops at 700, 760 and 790, two
        // rows are on the page. Tops only grow, so the first row past the edge ends the search.
        if (layout->blockBoundingRect(block).top() >= pageHeight) {
            break;
        }
        ++onPage;
    }
    return onPage;
}
} // namespace

CReportDocument::CReportDocument(std::vector<Config_Report_Data> rows, TReportHeader header)
    : m_rows(std::move(rows))
    , m_header(std::move(header))
{
    // The parameters have been moved from by now; only the members still hold the rows and the
    // header, which PrintReport reads later.
    SetUpDocument(*this);
    QTextCursor cursor(this);
    InsertTitle(*this, cursor, m_header);
    InsertParameterTable(cursor, m_rows, 0, m_rows.size(), m_header.mnemonicFont);
}

std::unique_ptr<CReportDocument> BuildReportDocument(const std::vector<Config_Report_Data>& rows,
                                                     const TReportHeader& header)
{
    return std::make_unique<CReportDocument>(rows, header);
}

void PrintReport(const CReportDocument& report, QPagedPaintDevice& device)
{
    // Must be set before the painter starts on the device, and before the printable area is read
    // from it below.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    // Laid out on the printable area as it is (a document with no page size of its own gets margins
    // of the printer's choosing), then scaled to the device.
    const QSizeF page = device.pageLayout().paintRectPoints().size();
    QPainter painter(&device);
    // The device could not be opened for painting. No error is returned; WriteReportPdf finds out
    // by looking at the bytes.
    if (!painter.isActive()) {
        return;
    }
    // The layout is measured in points and the device in its own dots. At 600 dots per inch the
    // factor is 600 / 72, about 8.3, so page coordinates can be used for all drawing below.
    painter.scale(device.width() / page.width(), device.height() / page.height());
    const QPageRanges ranges = device.pageRanges();

    // One huge table takes the layout longer per row the more rows it has; a page's worth at a time
    // keeps it in step with the rows. A piece holds more rows than a page takes; where all of them
    // fit, a bigger one is laid out.
    const std::vector<Config_Report_Data>& rows = report.Rows();
    size_t first = 0;
    // A first guess for page one. Later pages ask for a quarter more rows than the last page took,
    // plus four: after 40 rows, 40 + 10 + 4 = 54. Asking for too many is intended, since only a
    // piece that overflows shows where the page ends.
    size_t wanted = 64;
    int pageNumber = 0;
    bool painted = false;
    while (true) {
        const size_t last = std::min(rows.size(), first + wanted);
        const auto piece = PagePiece(report, first, last, page);
        size_t onPage = RowsOnFirstPage(*piece, last - first);
        // All rows tried fit and more are waiting, so the page may have room left. The same page
        // is laid out again with 128 rows, then 256, until it overflows or the rows run out. The
        // page number has not moved yet, so retries are not counted as pages.
        if (onPage == last - first && last < rows.size()) {
            wanted *= 2;
            continue;
        }
        // Each page moves the report on by a row at least, even one taller than a page.
        onPage = std::max<size_t>(onPage, std::min<size_t>(1, last - first));
        ++pageNumber;
        // Pages outside the range are laid out and counted but not drawn, since where a page
        // starts depends on the rows the pages before it took.
        if (ranges.isEmpty() || ranges.contains(pageNumber)) {
            // The painter starts on a fresh page, so a new one is asked for only between drawn
            // pages. Counting from page one instead would put a blank sheet before a range such as
            // 2-3.
            if (painted) {
                device.newPage();
            }
            painter.save();
            const QRectF view(QPointF(0, 0), page);
            // The piece usually holds rows of the next page too; the clip keeps them off this one.
            // The restore below removes the clip but keeps the scale, which was set before the
            // save.
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            // The context starts with the application's palette, whose text colour may be light;
            // paper needs black.
            context.palette.setColor(QPalette::Text, Qt::black);
            piece->document.documentLayout()->draw(&painter, context);
            painter.restore();
            painted = true;
        }
        first += onPage;
        // Stops after the last row, or after the last page asked for, so later pages are not laid
        // out in vain. A report without rows ends here too, after one page with the title and the
        // table header.
        if (first >= rows.size() || (!ranges.isEmpty() && pageNumber >= ranges.lastPage())) {
            break;
        }
        // The next page takes about as many rows as this one.
        wanted = onPage + onPage / 4 + 4;
    }
}

QString ReportTimestamp(const QDateTime& when, int language)
{
    const QLocale locale = CTranslationController::LanguageLocale(language);
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Some short forms give the year in two digits; a dated report keeps all four.
    if (!dateFormat.contains(QStringLiteral("yyyy"))) {
        // Turns "dd.MM.yy" into "dd.MM.yyyy". The check above is needed because replace changes
        // each "yy" it finds: "yyyy" would grow to eight letters.
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    }
    return locale.toString(when.date(), dateFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::ShortFormat);
}

bool WriteReportPdf(const CReportDocument& report, const QString& path, QString* error, QString* reason,
                    const QPageRanges& pages)
{
    // Cleared at the start so that a text from an earlier call does not outlive a success. Both
    // pointers may be null.
    if (reason != nullptr) {
        reason->clear();
    }
    // Inside the lambda, reason is the message handed in, not the outer pointer of that name; it
    // goes to error, which a success leaves untouched.
    const auto fail = [error](const QString& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    // The PDF is made in memory first: the PDF writer says nothing when its file fails, and writing
    // it straight to the file would cut an old report of that name short.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before the buffer is read. The page ranges have to be
        // set before PrintReport, which takes them from the device.
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Orvalis"));
        writer.setPageRanges(pages);
        PrintReport(report, writer);
    }
    const QByteArray pdf = buffer.data();
    // The first mark opens a PDF and the second closes it. Output cut off midway has only the
    // first, and a painter that never started leaves neither, so the file on disk is not touched
    // in these cases.
    if (!pdf.startsWith("%PDF") || !pdf.contains("%%EOF")) {
        return fail(QStringLiteral("The report could not be laid out as PDF."));
    }
    QString written;
    // The message in written goes to error through fail, while reason is handed on for WriteFile
    // to fill.
    if (!FileWriter::WriteFile(path, pdf, &written, reason)) {
        return fail(written);
    }
    return true;
}
} // namespace CConfigReport
