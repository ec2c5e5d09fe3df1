#include "model/readers/CDeviceDescriptionController.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>

#include "model/readers/DeviceDescriptionV7Parser.h"
#include "model/readers/XmlReading.h"

Q_LOGGING_CATEGORY(lcDeviceDescriptionController, "orvalis.model.readers.devicedescriptioncontroller")

namespace CDeviceDescriptionController {
namespace {
// The description that reports its product as this model is listed under the identifier 1003 with
// no URL id, whatever its file says.
const QString kRenamedProduct = QStringLiteral("Q7410LC");
constexpr uint16_t kRenamedIdentifier = 1003;

std::mutex s_settingsMutex;
QString s_descriptorsFolder;
std::map<int, XmlDeviceReader> s_legacyReaders;
JsonDeviceReader s_jsonReader;
LogSink s_logSink;
QString s_defaultDevicePassword;

std::atomic<double> s_progress{0.0};

bool IsJsonDeviceDescription(const QString& path)
{
    return path.contains(QLatin1String("KDD")) && IsJsonPath(path);
}

QStringList FilesOf(const QDir& folder, const QString& pattern)
{
    QStringList paths;
    const QStringList names =
        folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        paths.append(folder.filePath(name));
    }
    return paths;
}

int ReadXmlRoot(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    int32_t version = 0;
    const QString versionText = QString::fromUtf8(root.attribute("version").value());
    if (!XmlReading::TryStrictInt(versionText, &version)) {
        if (error != nullptr) {
            *error = root.attribute("version")
                         ? QStringLiteral("its version '%1' is not an integer").arg(versionText)
                         : QStringLiteral("its root element has no version");
        }
        return kReadRejected;
    }
    if (version == 1 || version == 5 || version == 6) {
        XmlDeviceReader reader;
        {
            const std::lock_guard lock(s_settingsMutex);
            const auto found = s_legacyReaders.find(version);
            if (found != s_legacyReaders.end()) {
                reader = found->second;
            }
        }
        if (!reader) {
            if (error != nullptr) {
                *error = QStringLiteral("no reader for descriptions of version %1 is installed").arg(version);
            }
            return kNoReader;
        }
        return reader(root, device, error, warnings) == kReadOk ? kReadOk : kReadRejected;
    }
    return DeviceDescriptionV7Parser::ReadDeviceDescriptionV7(root, device, error, warnings) ==
                   DeviceDescriptionV7Parser::kReadOk
               ? kReadOk
               : kReadRejected;
}

// One file's outcome, kept until every worker is done so the log lines come in file order.
struct TFileResult
{
    std::optional<Device> device;
    int code = kReadOk;
    QString error;
    QStringList warnings;
    bool isCandidate = true;
};

QStringList LogLinesOf(const QString& path, const TFileResult& result)
{
    QStringList lines;
    for (const QString& warning : result.warnings) {
        lines.append(QStringLiteral("Device description %1: %2").arg(path, warning));
    }
    if (result.isCandidate && !result.device) {
        lines.append(QStringLiteral("Device description %1 left out: %2").arg(path, result.error));
    }
    return lines;
}

TFileResult ReadOne(const QString& path)
{
    TFileResult result;
    Device device;
    QString& error = result.error;
    int& code = result.code;
    if (IsJsonPath(path)) {
        if (!IsJsonDeviceDescription(path)) {
            result.isCandidate = false;
            code = kReadRejected;
            return result;
        }
        JsonDeviceReader reader;
        {
            const std::lock_guard lock(s_settingsMutex);
            reader = s_jsonReader;
        }
        if (reader) {
            code = reader(path, device, &error, &result.warnings) == kReadOk ? kReadOk : kReadRejected;
        } else {
            code = kNoReader;
            error = QStringLiteral("no reader for JSON device descriptions is installed");
        }
    } else {
        pugi::xml_document document;
        // Device descriptions are large and made of leaf elements: their texts are held in the elements.
        if (!XmlReading::LoadDocument(document, path, &error, XmlReading::LeafText::InElement)) {
            code = kReadRejected;
        } else if (std::strcmp(document.document_element().name(), "Device") != 0) {
            code = kReadRejected;
            error = QStringLiteral("its root element is %1, not Device")
                        .arg(QString::fromUtf8(document.document_element().name()));
        } else {
            code = ReadXmlRoot(document.document_element(), device, &error, &result.warnings);
        }
    }
    if (code != kReadOk) {
        return result;
    }
    if (device.GetAbout().GetProductName() == kRenamedProduct) {
        const DeviceIdentification read = device.GetIdentification();
        device.SetIdentification(kRenamedIdentifier, read.GetFirmwareVersion(), read.GetHardwareVersion(),
                                 read.GetVersion(), 0);
    }
    result.device = device;
    return result;
}
TFileResult LoadOne(const QString& path)
{
    try {
        return ReadOne(path);
    } catch (const std::exception& failure) {
        // An installed reader that throws must not end a worker thread, nor the program.
        TFileResult result;
        result.error = QString::fromLocal8Bit(failure.what());
        return result;
    } catch (...) {
        TFileResult result;
        result.error = QStringLiteral("the reader failed");
        return result;
    }
}

// Each reading thread gets a malloc arena whose heap glibc makes writable one page at a time as it
// grows, one mprotect call per page: for a few hundred thousand registers tens of thousands of calls,
// each holding the address-space lock that every page fault of the other threads waits for. While
// the threads read, new heaps start with a large writable part instead; afterwards the usual padding
// returns, so freed memory goes back as before.
class TReadingHeaps
{
public:
    TReadingHeaps()
    {
#if defined(__GLIBC__)
        (void)mallopt(M_TOP_PAD, kReadingPad);
#endif
    }
    ~TReadingHeaps()
    {
#if defined(__GLIBC__)
        (void)mallopt(M_TOP_PAD, kDefaultPad);
#endif
    }
    TReadingHeaps(const TReadingHeaps&) = delete;
    TReadingHeaps& operator=(const TReadingHeaps&) = delete;

private:
    static constexpr int kReadingPad = 16 * 1024 * 1024;
    // glibc's own default (DEFAULT_TOP_PAD).
    static constexpr int kDefaultPad = 128 * 1024;
};
} // namespace

void SetLegacyXmlReader(int version, XmlDeviceReader reader)
{
    const std::lock_guard lock(s_settingsMutex);
    s_legacyReaders[version] = std::move(reader);
}

void SetJsonDeviceReader(JsonDeviceReader reader)
{
    const std::lock_guard lock(s_settingsMutex);
    s_jsonReader = std::move(reader);
}

void SetLogSink(LogSink sink)
{
    const std::lock_guard lock(s_settingsMutex);
    s_logSink = std::move(sink);
}

void LogLine(const QString& line)
{
    LogSink sink;
    {
        const std::lock_guard lock(s_settingsMutex);
        sink = s_logSink;
    }
    if (sink) {
        sink(line);
    }
}

void SetDefaultDevicePassword(const QString& password)
{
    const std::lock_guard lock(s_settingsMutex);
    s_defaultDevicePassword = password;
}

QString DefaultDevicePassword()
{
    const std::lock_guard lock(s_settingsMutex);
    return s_defaultDevicePassword;
}

QString DescriptorsFolder()
{
    {
        const std::lock_guard lock(s_settingsMutex);
        if (!s_descriptorsFolder.isEmpty()) {
            return s_descriptorsFolder;
        }
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/descriptors");
}

void SetDescriptorsFolder(const QString& folder)
{
    const std::lock_guard lock(s_settingsMutex);
    s_descriptorsFolder = folder;
}

QStringList FindDeviceDescriptionFiles() { return FindDescriptorFiles(QStringLiteral("*.kdd")); }

QStringList FindDescriptorFiles(const QString& pattern)
{
    const QDir folder(DescriptorsFolder());
    if (!folder.exists()) {
        return {};
    }
    return FilesOf(folder, QStringLiteral("*.json")) + FilesOf(folder, pattern);
}

bool IsJsonPath(const QString& path) { return path.contains(QLatin1String(".json")); }

QStringList ListDeviceDescriptionFiles()
{
    QStringList candidates;
    for (const QString& path : FindDeviceDescriptionFiles()) {
        if (IsJsonDeviceDescription(path) || !IsJsonPath(path)) {
            candidates.append(path);
        }
    }
    return candidates;
}

int ReadDeviceDescriptionFile(const QString& path, Device& device, QString* error, QStringList* warnings)
{
    const TFileResult result = LoadOne(path);
    if (warnings != nullptr) {
        *warnings = result.warnings;
    }
    if (!result.device) {
        if (error != nullptr) {
            *error = result.error;
        }
        return result.code == kReadOk ? kReadRejected : result.code;
    }
    device = *result.device;
    return kReadOk;
}

SharedList<Device> LoadDeviceDescriptions() { return LoadDeviceDescriptions(0, {}); }

SharedList<Device> LoadDeviceDescriptions(int threadCount, const ProgressObserver& observer)
{
    ResetDescriptionLoadProgress();
    const QStringList candidates = ListDeviceDescriptionFiles();
    const auto count = static_cast<int>(candidates.size());
    std::vector<TFileResult> results(static_cast<size_t>(count));
    std::atomic<int> next{0};
    std::mutex progressMutex;
    double published = 0.0;

    auto worker = [&]() {
        for (int index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
            {
                // Percent of files started: files are taken in order, so the value only grows.
                const std::lock_guard lock(progressMutex);
                const double percent = (index + 1) * 100.0 / count;
                if (percent > published) {
                    published = percent;
                    s_progress.store(percent);
                    if (observer) {
                        observer(percent);
                    }
                }
            }
            results[static_cast<size_t>(index)] = LoadOne(candidates.at(index));
        }
    };

    if (threadCount <= 0) {
        threadCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    threadCount = std::min(threadCount, std::max(count, 1));
    if (threadCount == 1) {
        worker();
    } else {
        const TReadingHeaps heaps;
        std::vector<std::thread> threads;
        threads.reserve(static_cast<size_t>(threadCount));
        for (int i = 0; i < threadCount; ++i) {
            threads.emplace_back(worker);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    auto devices = MakeSharedList<Device>();
    for (int index = 0; index < count; ++index) {
        const TFileResult& result = results[static_cast<size_t>(index)];
        for (const QString& line : LogLinesOf(candidates.at(index), result)) {
            qCDebug(lcDeviceDescriptionController) << line;
            LogLine(line);
        }
        if (result.device) {
            devices->append(std::make_shared<Device>(*result.device));
        }
    }
    return devices;
}

double GetDescriptionLoadProgress() { return s_progress.load(); }

void ReturnFreedMemory(const std::function<void()>& release)
{
#if defined(__GLIBC__)
    // A reading thread's heap gives its free end back only when a free there joins a large free
    // stretch; small blocks freed into glibc's fast lists join nothing, and malloc_trim merges them
    // without giving the end of such a heap back, so after the last small frees each reading
    // thread's heap stayed resident whole. Without the fast lists while releasing, every free
    // joins its neighbours at once and the heaps shrink as they empty.
    constexpr int kDefaultFastSize = 64 * static_cast<int>(sizeof(size_t)) / 4; // DEFAULT_MXFAST
    (void)mallopt(M_MXFAST, 0);
    release();
    (void)mallopt(M_MXFAST, kDefaultFastSize);
    (void)malloc_trim(0);
#else
    release();
#endif
}
void ResetDescriptionLoadProgress() { s_progress.store(0.0); }
} // namespace CDeviceDescriptionController
