/*
 * Stores named register lists as numbered INI sections: the name in the first pair, then the
 * register entries and, on a device with a rack, a Module text naming its modules. Several readers
 * go by the position of the pairs, so the writers put the name first. Counting and moving stop at
 * the first missing section number, which is why deleting closes the gap. Changes are made to an
 * IniFile object and reach the disk through CommitFile. The rack provider is the state shared
 * between calls, guarded by a mutex.
 */
#include "services/CFilesControllerFavorites.h"

#include <utility>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"

namespace CFilesController {
namespace {
QMutex s_rackMutex;
RackProvider s_rackProvider;

const QString kName = QStringLiteral("Name");
const QString kModule = QStringLiteral("Module");
// Positions of "_EXT_MOD_" that mark a module register; later ones are part of a name.
constexpr qsizetype kModuleMarkerLimit = 99;

bool CurrentDeviceHasRack() { return CConfigurationController::GetCurrentDevice().HasRack(); }

// Copies the provider under the lock and calls it after the lock is released, so that a provider
// which itself calls SetRackProvider does not deadlock on the non-recursive mutex.
std::vector<RackSlot> CurrentRack()
{
    RackProvider provider;
    {
        QMutexLocker locker(&s_rackMutex);
        provider = s_rackProvider;
    }
    return provider ? provider() : std::vector<RackSlot>();
}

// Counts the unbroken run from "1": sections "1", "2" and "4" give 2. ImportFavorite relies on
// this, since below seven the section after the run is free.
int CountFavorites(const IniFile& file)
{
    int n = 0;
    while (n < kMaxFavorites && file.SectionExists(QString::number(n + 1))) {
        ++n;
    }
    return n;
}

// Clears nothing and does not commit: the section must be new or emptied first, as SaveFavorite
// does, and the caller commits. Name goes first because readers take the first pair as the name.
// Module goes last so that the entry at position j is Register j, which DeleteFavorite uses to
// number them again.
void WriteFavorite(IniFile& file, const QString& section, const QString& name, const QStringList& entries)
{
    file.WriteString(section, kName, name);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        file.WriteString(section, QStringLiteral("Register%1").arg(i + 1), entries.at(i));
    }
    if (CurrentDeviceHasRack()) {
        const QString modules = BuildModuleText(CurrentRack());
        // An empty rack leaves the Module key out, so ReadFavorites gives an empty Module for this
        // favourite.
        if (!modules.isEmpty()) {
            file.WriteString(section, kModule, modules);
        }
    }
}

// "(mnemonic) name" of a register, with " (Slot n)" for a module register, as the editor's trees give it:
// the editor tells a module's register from the device's own one of the same mnemonic by that slot.
QString EntryOf(const RegisterInformation& information)
{
    QString entry = QStringLiteral("(") + information.GetMnemonic() + QStringLiteral(") ") +
                    CTranslationController::Translate(information.GetExpandedName());
    const QString identifier = information.GetUniqueIdentifier();
    const qsizetype marker = identifier.indexOf(QStringLiteral("_EXT_MOD_"));
    if (marker >= 0 && marker < kModuleMarkerLimit) {
        // "_MOD_" is the tail of the marker, and the 5 skips its length: in "AB_EXT_MOD_3" it
        // starts at 6, so the text from 11 on, "3", becomes " (Slot 3)".
        entry += QStringLiteral(" (Slot ") + identifier.mid(identifier.indexOf(QStringLiteral("_MOD_")) + 5) +
                 QLatin1Char(')');
    }
    return entry;
}

// The first register of the current device with exactly this identifier that has an information record.
std::shared_ptr<RegisterInformation> FindInformation(const Device& device, const QString& identifier)
{
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    if (registers == nullptr) {
        return nullptr;
    }
    for (const std::shared_ptr<CRegister>& reg : *registers) {
        if (reg == nullptr) {
            continue;
        }
        const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
        if (information != nullptr && information->GetUniqueIdentifier() == identifier) {
            return information;
        }
    }
    return nullptr;
}
} // namespace

// A CurrentRack call already under way finishes with the copy it took of the previous provider.
void SetRackProvider(RackProvider provider)
{
    QMutexLocker locker(&s_rackMutex);
    s_rackProvider = std::move(provider);
}

// A module with id 5 starting in the first slot and one with id 7 starting in the third give
// "5(1),7(3),". The comma after the last item matters: DeleteFavorite recognises a module text by
// "),", even when it holds a single module.
QString BuildModuleText(const std::vector<RackSlot>& rack)
{
    QStringList items;
    for (size_t slot = 0; slot < rack.size(); ++slot) {
        if (!rack.at(slot).IsModuleStart) {
            continue;
        }
        const QString item = QStringLiteral("%1(%2)").arg(rack.at(slot).ModuleId).arg(slot + 1);
        if (!items.contains(item)) {
            items << item;
        }
    }
    QString text;
    for (const QString& item : items) {
        text += item + QLatin1Char(',');
    }
    return text;
}

QString GetFavoritesFolder()
{
    return CConfigurationController::GetUserDataFolder() + QStringLiteral("/Favorite_Files/");
}

std::vector<strFavorite> ReadFavorites(const QString& path)
{
    const IniFile file(path);
    const bool hasRack = CurrentDeviceHasRack();
    std::vector<strFavorite> favorites;
    for (const QString& section : file.ReadSections()) {
        const QList<std::pair<QString, QString>> pairs = file.ReadSectionPairs(section);
        strFavorite favorite;
        // Taken by position, whatever the key is called. A section without pairs still yields a
        // favourite, with an empty name.
        favorite.Name = pairs.isEmpty() ? QString() : pairs.first().second;
        if (hasRack) {
            favorite.Module = file.ReadString(section, kModule, QString());
        }
        for (qsizetype i = 1; i < pairs.size(); ++i) {
            // On a rack device the Module key is no entry; without a rack it reads as one.
            if (!favorite.Module.isEmpty() && pairs.at(i).first.compare(kModule, Qt::CaseInsensitive) == 0) {
                continue;
            }
            favorite.Registers << pairs.at(i).second;
        }
        favorites.push_back(std::move(favorite));
    }
    return favorites;
}

int SaveFavorite(const QString& path, int index, const QString& name, const QStringList& entries)
{
    if (index < 0 || index >= kMaxFavorites) {
        return kFilesNotFound;
    }
    IniFile file(path);
    const QString section = QString::number(index + 1);
    // Old keys go first: when a list shrinks from five entries to three, Register4 and Register5
    // would otherwise stay and be read back as entries.
    for (const QString& key : file.ReadSection(section)) {
        file.DeleteKey(section, key);
    }
    WriteFavorite(file, section, name, entries);
    return CommitFile(file);
}

// Does not refuse a name already in use; IsFavoriteNameFree is the separate check for that.
int AddFavorite(const QString& path, const QString& name, const QStringList& entries)
{
    IniFile file(path);
    for (int k = 1; k <= kMaxFavorites; ++k) {
        if (!file.SectionExists(QString::number(k))) {
            WriteFavorite(file, QString::number(k), name, entries);
            return CommitFile(file);
        }
    }
    return kFilesListFull;
}

// Erases the section, then copies each later one to the number below, so that the numbering has no
// gap for CountFavorites to stop at. Nothing reaches the disk before the single commit at the end.
int DeleteFavorite(const QString& path, int index)
{
    if (index < 0 || index >= kMaxFavorites) {
        return kFilesNotFound;
    }
    IniFile file(path);
    const bool hasRack = CurrentDeviceHasRack();
    file.EraseSection(QString::number(index + 1));
    // Goes upwards so that the target has just been erased. With index 2, section "3" is erased,
    // "4" moves to "3", then "5" to "4", until a number is missing or seven is passed.
    for (int i = index + 2; i <= kMaxFavorites && file.SectionExists(QString::number(i)); ++i) {
        const QString from = QString::number(i);
        const QString to = QString::number(i - 1);
        const QList<std::pair<QString, QString>> pairs = file.ReadSectionPairs(from);
        file.WriteString(to, kName, file.ReadString(from, kName, QString()));
        for (qsizetype j = 1; j < pairs.size(); ++j) {
            const QString& value = pairs.at(j).second;
            // The module text is told by its value, not its key. Without a rack it is moved as an
            // ordinary entry under the next Register number, in line with ReadFavorites, which
            // then reads it as one.
            if (hasRack && value.contains(QStringLiteral("),"))) {
                file.WriteString(to, kModule, value);
            } else {
                file.WriteString(to, QStringLiteral("Register%1").arg(j), value);
            }
        }
        file.EraseSection(from);
    }
    return CommitFile(file);
}

// Compares exactly, upper and lower case included, against the file on disk; changes in an IniFile
// that is not yet committed are not seen.
bool IsFavoriteNameFree(const QString& name, const QString& path)
{
    const IniFile file(path);
    for (const QString& section : file.ReadSections()) {
        const QList<std::pair<QString, QString>> pairs = file.ReadSectionPairs(section);
        if (!pairs.isEmpty() && pairs.first().second == name) {
            return false;
        }
    }
    return true;
}

// Looking at "1" is enough because favourites are added from there and DeleteFavorite moves the
// later ones down.
bool HasFavorites(const QString& path) { return IniFile(path).SectionExists(QStringLiteral("1")); }

// Also returns false when the write fails; values and keys have then already been added to. Both
// lists are appended to, not cleared, so the caller should pass them empty.
bool ImportFavorite(const QString& exportPath, const QString& path, QStringList& values, QStringList* keys)
{
    IniFile target(path);
    const int count = CountFavorites(target);
    if (count >= kMaxFavorites) {
        return false;
    }
    const IniFile exported(exportPath);
    const QString exportedName =
        exported.ReadString(QStringLiteral("FAVORITE IDENTIFICATION"), QStringLiteral("NAME"), QString());
    QString name = exportedName;
    if (!IsFavoriteNameFree(name, path)) {
        // Stands only if "(2)" to "(7)" are all taken. With "Pump" and "Pump(2)" in use, the loop
        // settles on "Pump(3)". At most six favourites were counted and one holds the plain name,
        // so the other five cannot fill six candidates.
        name = exportedName + QStringLiteral("(8)");
        for (int n = 2; n <= kMaxFavorites; ++n) {
            const QString candidate = exportedName + QStringLiteral("(%1)").arg(n);
            if (IsFavoriteNameFree(candidate, path)) {
                name = candidate;
                break;
            }
        }
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    QStringList entries;
    for (const auto& [identifier, value] : exported.ReadSectionPairs(QStringLiteral("REGISTERS"))) {
        const std::shared_ptr<RegisterInformation> information = FindInformation(device, identifier);
        if (information == nullptr) {
            continue; // a register this model (with this rack) does not have
        }
        // Values, keys and entries grow together, so the same index means the same register in
        // each; a skipped register must add to none of them.
        values << value;
        if (keys != nullptr) {
            *keys << identifier;
        }
        entries << EntryOf(*information);
    }
    // Written as a favourite stored now: on a rack device with the rack's modules, so that it matches the
    // rack whose module registers it names.
    WriteFavorite(target, QString::number(count + 1), name, entries);
    return CommitFile(target) == kFilesOk;
}

uint8_t CountFavoriteLists(const QString& folder)
{
    uint8_t total = 0;
    for (const QString& path : ListFiles(folder, QStringLiteral("orvf"))) {
        // The cast wraps at 256: 37 full files hold 259 favourites and give 3.
        total = static_cast<uint8_t>(total + CountFavorites(IniFile(path)));
    }
    return total;
}

// Hidden and system files are included and subfolders are not searched. A folder that does not
// exist gives an empty list.
QStringList ListFiles(const QString& folder, const QString& extension)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList({QStringLiteral("*.") + extension},
                                              QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        paths << dir.filePath(entry);
    }
    return paths;
}
} // namespace CFilesController
