#include "ui/editor/CConfigReport.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QUrl>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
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

namespace CConfigReport {
namespace {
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
const QString kLogo = QStringLiteral("report_logo.svg");

SharedList<InterfaceScreen> ThirdCategoryScreens(const Device& device)
{
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    if (!categories || categories->size() <= kReportCategory) {
        return nullptr;
    }
    return categories->at(kReportCategory)->GetScreens();
}

QImage Logo()
{
    QImage image(207, 175, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(CAppearance::PicturePath(kLogo));
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
} // namespace

/// A password is never printed: the device's (and its modules') password and session registers, and
/// texts the screens hide.
bool IsSecret(const QString& id, const std::shared_ptr<RegisterInformation>& information)
{
    const auto virtualInformation = std::dynamic_pointer_cast<VirtualInformation>(information);
    if (virtualInformation && virtualInformation->GetHideText() == QLatin1String("1")) {
        return true;
    }
    const DeviceRegisters registers = CConfigurationController::GetCurrentDevice().GetDeviceRegisters();
    for (const QString& secret : {registers.GetProtectionRegisters().GetAutentication(),
                                  registers.GetProtectionRegisters().GetPersonalization(),
                                  registers.GetOpenSessionRegisters().GetUniqueIdentifier()}) {
        if (!secret.isEmpty() && (id == secret || id.startsWith(secret + CModuleRack::kModuleSuffix))) {
            return true;
        }
    }
    return false;
}

Config_Report_Data ReportRow(const QString& id)
{
    const auto reg = CRegistersLogicController::FindRegister(id);
    const auto information = reg ? reg->GetInformation() : nullptr;
    CRegistersLogicController::ComposeValue(id);
    const QString value =
        IsSecret(id, information)
            ? QStringLiteral("****")
            : CTranslationController::Translate(CRegistersLogicController::GetDisplayText(id, false, false));
    return {information ? information->GetMnemonic() : QString(),
            information ? CTranslationController::Translate(information->GetExpandedName()) : QString(), value};
}

QList<int> OccupiedSlots(const CSlots& rack)
{
    QList<int> occupied;
    for (int k = 0; k < static_cast<int>(rack.GetSlotCount()); ++k) {
        const CSlot slot = rack.GetSlot(k);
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
    for (const QStringList& screen : source.screens) {
        for (const QString& id : screen) {
            if (isDisplayable(id)) {
                rows.push_back(rowOf(id));
            }
        }
    }
    if (!hasRack) {
        return rows;
    }
    for (const auto& [slot, registers] : source.modules) {
        for (const QString& base : registers) {
            const QString id = base + QStringLiteral("_EXT_MOD_") + QString::number(slot);
            if (!isDisplayable(id)) {
                continue;
            }
            Config_Report_Data row = rowOf(id);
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
        if (screens && !screens->isEmpty()) {
            source.modules.append({module.slot, idsOf(*screens->first())});
        }
    }
    return AssembleRows(source, hasRack, occupiedSlots, CRegistersLogicController::IsDisplayable, ReportRow);
}

std::unique_ptr<QTextDocument> BuildReportDocument(const std::vector<Config_Report_Data>& rows,
                                                   const TReportHeader& header)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    document->setDefaultFont(font);
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("orvalis:logo")), Logo());
    QTextCursor cursor(document.get());

    // Title block: the logo at the left, five label and value rows at the right.
    QTextTableFormat titleFormat;
    titleFormat.setBorder(0);
    titleFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    titleFormat.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 40),
                                           QTextLength(QTextLength::PercentageLength, 30),
                                           QTextLength(QTextLength::PercentageLength, 30)});
    QTextTable* title = cursor.insertTable(5, 3, titleFormat);
    title->mergeCells(0, 0, 5, 1);
    QTextImageFormat logo;
    logo.setName(QStringLiteral("orvalis:logo"));
    logo.setWidth(150);
    logo.setHeight(127);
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
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();

    // The parameter table; its first row is repeated at the top of every page.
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
    QTextTable* table = cursor.insertTable(static_cast<int>(rows.size()) + 1, 3, tableFormat);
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
    if (!header.mnemonicFont.isEmpty()) {
        mnemonicFormat.setFontFamilies({header.mnemonicFont});
    }
    QTextCharFormat plain;
    for (size_t r = 0; r < rows.size(); ++r) {
        const Config_Report_Data& row = rows[r];
        const QString texts[] = {row.mnemonic, row.parameter, row.value};
        for (int c = 0; c < 3; ++c) {
            QTextCursor cell = table->cellAt(static_cast<int>(r) + 1, c).firstCursorPosition();
            cell.setBlockFormat(centred);
            cell.insertText(texts[c], c == 0 ? mnemonicFormat : plain);
        }
    }
    return document;
}

void PrintReport(QTextDocument& document, QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    // A document with a page size of its own is laid out on the printer's printable area as it is;
    // without one the printer adds margins of its own choosing.
    document.setPageSize(device.pageLayout().paintRectPoints().size());
    document.print(&device);
}

QString ReportTimestamp(const QDateTime& when, int language)
{
    const QLocale locale = CTranslationController::LanguageLocale(language);
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Some short forms give the year in two digits; a dated report keeps all four.
    if (!dateFormat.contains(QStringLiteral("yyyy"))) {
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    }
    return locale.toString(when.date(), dateFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::ShortFormat);
}

bool WriteReportPdf(QTextDocument& document, const QString& path, QString* error)
{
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
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Orvalis"));
        PrintReport(document, writer);
    }
    const QByteArray pdf = buffer.data();
    if (!pdf.startsWith("%PDF") || !pdf.contains("%%EOF")) {
        return fail(QStringLiteral("The report could not be laid out as PDF."));
    }
    QString reason;
    if (!FileWriter::WriteFile(path, pdf, &reason)) {
        return fail(reason);
    }
    return true;
}
} // namespace CConfigReport
