// The configuration screen's list page: the time from the start of its fill to the page shown, for
// the largest page of the largest shipped sample and for a generated description of 2,000 registers
// shown as one page; and the whole screen build of both.

#include <memory>

#include <QtCore/QTemporaryDir>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include "BenchApplication.h"
#include "DescriptionDevice.h"
#include "DescriptionGenerator.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "ui/editor/CConfigReport.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

namespace {
// Times the filling of list pages, the build of the whole screen and the writing of the report as
// PDF. Each benchmark first makes a device current, the largest shipped sample or a generated one,
// and fills the value cache from the register defaults, so no connection is needed. The catalogue,
// the current device and the values are shared by the whole process, so every benchmark sets them
// up again. The page benchmarks then run the event loop until the list pages are built, and time a
// fill together with the event processing that follows it.
constexpr int kGeneratedRegisters = 2000;

// Clears the cache first, so values of the device used before do not remain. A register whose
// default does not convert to an integer stays without a value instead of getting the 0 a failed
// conversion returns.
void FillDefaults(const Device& device)
{
    CRegistersLogicController::ClearValues();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        bool ok = false;
        const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
        if (ok) {
            CRegistersLogicController::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
        }
    }
}

/// The shipped samples as the catalogue; the device with the most registers becomes current.
bool UseLargestSample()
{
    DescriptionDevice::InstallProgramReaders();
    // UseGeneratedDevice leaves its interface loader installed, and benchmarks using it run before
    // this one. Without the reset the catalogue would be built with the generated interfaces
    // instead of those of the samples.
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    CDeviceDescriptionController::SetDescriptorsFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
    CDescriptionsController::BuildCatalogue();
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    std::shared_ptr<Device> largest;
    for (const auto& device : std::as_const(*devices)) {
        // The first device is taken unconditionally, which also keeps the null pointer from being
        // read. The comparison is strict, so with 300, 500 and 500 registers the second device
        // wins.
        if (!largest || device->GetDeviceRegisters().GetRegisters()->size() >
                            largest->GetDeviceRegisters().GetRegisters()->size()) {
            largest = device;
        }
    }
    // An empty catalogue ends here as well; the callers then skip the benchmark.
    if (!largest ||
        CConfigurationController::SetCurrentDevice(*largest) != CConfigurationController::kConfigOk) {
        return false;
    }
    FillDefaults(*largest);
    return true;
}

/// A generated description of 2,000 registers with an interface of three categories, its second one a
/// single page of every register.
bool UseGeneratedDevice()
{
    // Static because the descriptors folder set below still points here after the function
    // returns. Later calls write into the same folder, and it is removed at the end of the
    // process.
    static QTemporaryDir folder;
    DescriptionDevice::InstallProgramReaders();
    if (DescriptionGenerator::WriteDescriptions(folder.path(), 1, kGeneratedRegisters) != 1) {
        return false;
    }
    CDeviceDescriptionController::SetDescriptorsFolder(folder.path());
    CDescriptionsController::SetDeviceLoader({});
    // Captures nothing, so it can stay installed after this function has returned. It loads the
    // descriptions itself and makes one interface for each device, carrying that device's
    // identification. It must be set before BuildCatalogue.
    CDescriptionsController::SetInterfaceLoader([] {
        auto interfaces = MakeSharedList<InterfaceStructure>();
        const SharedList<Device> devices = CDeviceDescriptionController::LoadDeviceDescriptions(1, {});
        for (const auto& device : std::as_const(*devices)) {
            auto all = MakeSharedList<RegisterIdentification>();
            for (const auto& reg : std::as_const(*device->GetDeviceRegisters().GetRegisters())) {
                all->append(
                    std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
            }
            auto categories = MakeSharedList<Category>();
            // Each category gets one screen, named after it with a 0 added, such as Resources0.
            // Only Resources receives the registers; the other two get empty lists, so all 2,000
            // rows fall on one page.
            for (const QString& name :
                 {QStringLiteral("Basic"), QStringLiteral("Resources"), QStringLiteral("Cycles")}) {
                auto screens = MakeSharedList<InterfaceScreen>();
                screens->append(std::make_shared<InterfaceScreen>(
                    ScreenInformation(name + QStringLiteral("0"), name, QString(), QString(), false, false,
                                      QString(), MakeSharedList<RegisterIdentification>()),
                    CustomProperties(),
                    name == QLatin1String("Resources") ? all : MakeSharedList<RegisterIdentification>()));
                categories->append(
                    std::make_shared<Category>(CategoryInformation(name, name, QString()), screens));
            }
            interfaces->append(std::make_shared<InterfaceStructure>(
                categories, InterfaceIdentification(1, device->GetIdentification()),
                MakeSharedList<CategoryOrder>(), MonitoringScreen(), MakeSharedList<PAInformation>(),
                RASInformation(), RTSInformation(), DiagInfo(), ViewModeIdentification(),
                MakeSharedList<PAInformation>()));
        }
        return interfaces;
    });
    CDescriptionsController::BuildCatalogue();
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    if (devices->isEmpty() || CConfigurationController::SetCurrentDevice(*devices->first()) !=
                                  CConfigurationController::kConfigOk) {
        return false;
    }
    FillDefaults(*devices->first());
    return true;
}

/// The Resources page whose list page shows the most rows.
int LargestResourcesPage(const TFrameConfigurationScreen& screen)
{
    // Compares the rows the pages hold now, so it is to be called once the list pages are built.
    // On a tie the earlier page stays: rows of 40, 120 and 120 give index 1.
    int best = 0;
    const auto& pages = screen.ResourcesPage()->listPages;
    for (int k = 0; k < pages.size(); ++k) {
        if (pages.at(k)->RowCount() > pages.at(best)->RowCount()) {
            best = k;
        }
    }
    return best;
}

// Builds and shows the screen once, outside the timing, then empties and refills the same page in
// each iteration.
void ShowListPage(benchmark::State& state, bool generated)
{
    EnsureApplication();
    if (!(generated ? UseGeneratedDevice() : UseLargestSample())) {
        state.SkipWithError("no device");
        return;
    }
    TFrameConfigurationScreen screen(nullptr, {}, true);
    screen.LoadDevice();
    screen.SetPageEventsEnabled(true);
    // A fixed size keeps the area to lay out and paint the same from run to run.
    screen.resize(1135, 600);
    screen.show();
    // The pages are completed while events are processed, so the loop has to keep the event loop
    // turning. The page index and the row counts are used only after it.
    while (!screen.AreListPagesBuilt()) {
        QCoreApplication::processEvents();
    }
    screen.SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    const int k = LargestResourcesPage(screen);
    TFrameListConfiguration* page = screen.ResourcesPage()->listPages.at(k);
    screen.ResourcesPage()->SetActivePageIndex(k);
    // The page's own list, so each refill brings back the rows that ClearRows took away.
    const auto registers = page->interfaceScreen->GetRegisters();
    for (auto _ : state) {
        // Emptying the page is kept off the clock. The events are processed before the clock
        // resumes, since work left over from the clearing would otherwise be counted as part of
        // the fill.
        state.PauseTiming();
        page->ClearRows();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        screen.FillRegisterList(registers, false);
        // Shown: laid out and painted.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = page->RowCount();
}

void BM_ListPageOfLargestSample(benchmark::State& state) { ShowListPage(state, false); }

void BM_ListPageOfGenerated2000Registers(benchmark::State& state) { ShowListPage(state, true); }

// The time covers the constructor, LoadDevice, the wait for the list pages and, because the screen
// is local to the loop body, its destruction too. The screen is never shown, so painting it is not
// part of the figure.
void BuildScreen(benchmark::State& state, bool generated)
{
    EnsureApplication();
    if (!(generated ? UseGeneratedDevice() : UseLargestSample())) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        TFrameConfigurationScreen screen(nullptr, {}, true);
        screen.LoadDevice();
        while (!screen.AreListPagesBuilt()) {
            QCoreApplication::processEvents();
        }
        // The workers are stopped before the screen is destroyed at the end of this iteration.
        screen.StopWorkers();
    }
}

void BM_ScreenBuildOfLargestSample(benchmark::State& state) { BuildScreen(state, false); }

void BM_ScreenBuildOfGenerated2000Registers(benchmark::State& state) { BuildScreen(state, true); }
constexpr int kFavoriteRegisters = 500;

/// The first 500 registers of the generated description, shown as a favourite (favourite) or as the
/// Resources list page is filled (the reference the favourite is held to).
void ShowFiveHundred(benchmark::State& state, bool favorite)
{
    EnsureApplication();
    if (!UseGeneratedDevice()) {
        state.SkipWithError("no device");
        return;
    }
    TFrameConfigurationScreen screen(nullptr, {}, true);
    screen.LoadDevice();
    screen.SetPageEventsEnabled(true);
    screen.resize(1135, 600);
    screen.show();
    while (!screen.AreListPagesBuilt()) {
        QCoreApplication::processEvents();
    }
    screen.SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    // The generated Resources category has a single screen, so its list page is the first.
    TFrameListConfiguration* page = screen.ResourcesPage()->listPages.at(0);
    // A new list, so cutting it to the first 500 of 2,000 registers leaves the page's own list
    // whole.
    auto registers = MakeSharedList<RegisterIdentification>();
    *registers = page->interfaceScreen->GetRegisters()->mid(0, kFavoriteRegisters);
    auto* favoritePage = new TFrameListConfiguration(&screen, screen.DeviceFamily());
    favoritePage->keepWhole = true;
    favoritePage->pageRegisters = registers;
    favoritePage->resize(1000, 500);
    favoritePage->show();
    TFrameListConfiguration* shown = favorite ? favoritePage : page;
    // The fill calls take no page as argument, so the page to fill is made current beforehand. It
    // is also the one cleared and counted below.
    screen.SetCurrentListPage(shown, page->interfaceScreen);
    for (auto _ : state) {
        // As in ShowListPage, the clearing and its events stay outside the time.
        state.PauseTiming();
        shown->ClearRows();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (favorite) {
            screen.FillFavoriteRegisterList(registers, true);
        } else {
            screen.FillRegisterList(registers, false);
        }
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = shown->RowCount();
}

void BM_FavoriteOf500Registers(benchmark::State& state) { ShowFiveHundred(state, true); }

void BM_ListPageOf500Registers(benchmark::State& state) { ShowFiveHundred(state, false); }

/// The configuration report of n rows written as PDF: the registers of the generated description in
/// order, on as many screens as n needs (a report of more rows than registers lists some twice).
void BM_ReportPdfOfGenerated(benchmark::State& state)
{
    EnsureApplication();
    if (!UseGeneratedDevice()) {
        state.SkipWithError("no device");
        return;
    }
    CConfigReport::TReportSource source;
    const Device device = CConfigurationController::GetCurrentDevice();
    QStringList all;
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        all.append(reg->GetInformation()->GetUniqueIdentifier());
    }
    // With 2,000 registers, 4,000 rows give two screens of 2,000, while 1,000 rows give one screen
    // cut to 1,000, after which left is -1,000 and the loop ends. The test for an empty list
    // matters because left would then never shrink.
    for (qsizetype left = state.range(0); left > 0 && !all.isEmpty(); left -= all.size()) {
        source.screens.append(all.mid(0, left));
    }
    // Every iteration writes the same file name in this folder, which is deleted with its content
    // on return.
    QTemporaryDir folder;
    size_t rowCount = 0;
    for (auto _ : state) {
        // Assembling the rows, building the document and writing the PDF are all inside the time.
        const auto rows = CConfigReport::AssembleRows(source, false, {}, [](const QString&) { return true; },
                                                      CConfigReport::ReportRow);
        rowCount = rows.size();
        const auto document = CConfigReport::BuildReportDocument(rows, CConfigReport::TReportHeader());
        if (!CConfigReport::WriteReportPdf(*document, folder.filePath(QStringLiteral("report.pdf")))) {
            state.SkipWithError("the PDF was not written");
            return;
        }
    }
    // The rows really assembled in the last iteration, not the number asked for.
    state.counters["rows"] = static_cast<double>(rowCount);
}
} // namespace

BENCHMARK(BM_FavoriteOf500Registers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageOf500Registers)->Unit(benchmark::kMillisecond);
// Half, once and twice the 2,000 generated registers, which shows how the time grows with the
// rows.
BENCHMARK(BM_ReportPdfOfGenerated)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageOfLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageOfGenerated2000Registers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenBuildOfLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenBuildOfGenerated2000Registers)->Unit(benchmark::kMillisecond);
