// The configuration report of the configuration screen: built from the device and its rack, shown in
// a print preview from which it is printed or saved as PDF.
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtGui/QPaintEngine>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QToolBar>

#include "logic/CComposedRegisters.h"
#include "logic/CValueToText.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "ui/editor/CConfigReport.h"
#include "ui/editor/TFrameConfigurationScreen.h"

namespace {
constexpr int kTextSavePdf = 2116;
constexpr int kTextPdfNotSaved = 2090;
constexpr int kTextPdfNotSavedBecause = 3693;
constexpr int kTextPdfFiles = 3888;
} // namespace

QString TFrameConfigurationScreen::AskReportPdfPath(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("SaveReportPdfDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(CTranslationController::GetText(kTextPdfFiles).arg(QStringLiteral("*.pdf")));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // As the configuration's save dialog: the work folder, not wherever the program was started from.
    const QString workFolder = CConfigurationController::GetDirectory();
    if (!workFolder.isEmpty() && QDir(workFolder).exists()) {
        dialog.setDirectory(workFolder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QString path = dialog.selectedFiles().first();
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

void TFrameConfigurationScreen::SaveReportPdf(const CConfigReport::CReportDocument& document,
                                              const QString& path, const QPageRanges& pages, QWidget* owner)
{
    QString error;
    QString reason;
    if (CConfigReport::WriteReportPdf(document, path, &error, &reason, pages)) {
        return;
    }
    CLogController::Log(path + QStringLiteral(": ") + error);
    ShowMessage(reason.isEmpty() ? CTranslationController::GetText(kTextPdfNotSaved).arg(path)
                                 : CTranslationController::GetText(kTextPdfNotSavedBecause).arg(path, reason),
                QString(), owner);
}

std::unique_ptr<CConfigReport::CReportDocument> TFrameConfigurationScreen::BuildConfigReport()
{
    return BuildConfigReport(QDateTime::currentDateTime());
}

std::unique_ptr<CConfigReport::CReportDocument>
TFrameConfigurationScreen::BuildConfigReport(const QDateTime& when)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    QList<int> occupied;
    QList<CConfigReport::TReportModule> modules;
    if (device.HasRack() && RackSlots() != nullptr) {
        occupied = CConfigReport::OccupiedSlots(*RackSlots());
        if (ModuleDescriptions() != nullptr) {
            for (const auto& plugged : PluggedModulesOf(*RackSlots(), *ModuleDescriptions())) {
                modules.append({plugged.slot, plugged.description});
            }
        }
    }
    reportRows = CConfigReport::BuildReportRows(device, hasRack, modules, occupied);

    CConfigReport::TReportHeader header;
    header.device = device.GetAbout().GetProductName();
    const QString firmwareRegister =
        device.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister();
    header.firmware = CRegistersLogicController::GetDisplayText(firmwareRegister, false, false);
    const QString serialRegister = device.GetAbout().GetSerialNumberRegister();
    CRegistersLogicController::ComposeValue(serialRegister);
    header.serialNumber = CRegistersLogicController::GetDisplayText(serialRegister, false, false);
    header.model = hardwareVariantText;
    header.timestamp = CConfigReport::ReportTimestamp(when, CConfigurationController::GetLanguage());
    header.mnemonicFont = device.GetIdentification().GetSpecialFontName();
    return CConfigReport::BuildReportDocument(reportRows, header);
}

bool TFrameConfigurationScreen::btnReportConfigClick()
{
    // A refused value stops the report; the screen has one all the same.
    if (!CommitPendingEdit()) {
        return true;
    }
    std::unique_ptr<CConfigReport::CReportDocument> document = BuildConfigReport();
    QPrintPreviewDialog preview(this);
    preview.setObjectName(QStringLiteral("ConfigReportPreview"));
    preview.setWindowTitle(QStringLiteral("Orvalis"));
    preview.printer()->setPageSize(QPageSize(QPageSize::A4));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, &preview, &document](QPrinter* printer) {
                // Printed to a PDF file (the print dialog's own choice): made in memory and written
                // whole like the save button's, since the printer would write straight into the
                // user's file, cut it short on a full disk and tell nobody. The preview's pages are
                // drawn by another engine and go on as they are.
                const QPaintEngine* engine = printer->paintEngine();
                if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty() &&
                    engine != nullptr && engine->type() == QPaintEngine::Pdf) {
                    SaveReportPdf(*document, printer->outputFileName(), printer->pageRanges(), &preview);
                    return;
                }
                CConfigReport::PrintReport(*document, *printer);
            });
    if (auto* toolBar = preview.findChild<QToolBar*>()) {
        QAction* savePdf = toolBar->addAction(CTranslationController::GetText(kTextSavePdf));
        savePdf->setObjectName(QStringLiteral("actSavePdf"));
        connect(savePdf, &QAction::triggered, &preview, [this, &preview, &document] {
            const QString path = AskReportPdfPath(&preview);
            if (path.isEmpty()) {
                return;
            }
            SaveReportPdf(*document, path, {}, &preview);
        });
    }
    (void)preview.exec();
    return true;
}
