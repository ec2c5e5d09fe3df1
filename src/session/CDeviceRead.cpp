/*
 * Fills the value cache from a connected device block by block, records the reads that fail and
 * words them for the user. For each block of the description it gathers the registers whose
 * address lies in the block's window and passes them to the communication layer as one read.
 * Modules in the rack follow the same pattern, with the slot number added to their register
 * identifiers. Both stages add to one TReadOutcome, which DescribeFailures and FailureHeadline
 * turn into texts. RepairRanges works on cached values, so it belongs after the reading.
 */
#include "session/CDeviceRead.h"

#include <algorithm>

#include "comm/CCommunicationOperations.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"

namespace CDeviceRead {
namespace {
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;
constexpr int kTextDefaultNotANumber = 2045;

// The numbers from here on select translated texts. Their placeholders differ: the addresses text
// takes two arguments, the module text takes one, and the two "not given" texts are filled by
// replacing [PARAM] or [FIRST] and [LAST].
constexpr int kTextNothingRead = 2096;
constexpr int kTextAddressesNotRead = 2097;
constexpr int kTextModuleNotRead = 2098;
constexpr int kTextNotAnswered = 197;
constexpr int kTextReadRefused = 3696;
constexpr int kTextBlockNotGiven = 3697;
constexpr int kTextParameterNotGiven = 3698;
constexpr int kLastAddress = 65535;

// Kept in lower case because IsFileBlock lowers the description's format before comparing.
const QString kFileFormat = QStringLiteral("file");
// Tunnel numbers for encapsulated module reads, chosen by slot: slots 1 to 4 use 3, and slots from
// 5 on use 7.
constexpr int kFirstSlotTunnel = 3;
constexpr int kSecondSlotTunnel = 7;
constexpr int kLastSlotOfFirstTunnel = 4;

// An empty log function is allowed; the line is then dropped.
void Write(const CModuleRack::TLog& log, const QString& line)
{
    if (log) {
        log(line);
    }
}

// Gives the log form of a block, for example "2: 40 -> 59". The addresses are printed as unsigned
// 32-bit numbers.
QString Window(int block, int first, int last)
{
    return QStringLiteral("%1: %2 -> %3")
        .arg(block)
        .arg(static_cast<uint32_t>(first))
        .arg(static_cast<uint32_t>(last));
}

void AddId(TRegisterList& list, const QString& identifier)
{
    list->append(std::make_shared<RegisterIdentification>(identifier));
}

/// A failed read, with the registers of `ids` the refused request asked for when the device refused it.
TReadFailure Failure(int slotNumber, int block, int first, int last, int result, const TRegisterList& ids)
{
    TReadFailure failure{slotNumber, block, first, last, result, QString(), QString()};
    // Has to follow the failed read directly, before another request is made, so that the refusal
    // belongs to that read. A negative first address counts as no refusal: both refused names stay
    // empty, and the texts then treat the device as not answering.
    const CC::TRefusedRead refused = CC::TakeRefusedRead();
    if (refused.firstAddress < 0) {
        return failure;
    }
    // Finds the lowest and highest addressed registers inside the refused range, whatever order
    // the list has. With a refusal of 40 to 49 and registers at 47, 38 and 42, the first is the
    // one at 42 and the last the one at 47. A single match fills both names with the same
    // identifier; no match leaves both empty.
    int lowest = -1;
    int highest = -1;
    for (const auto& id : std::as_const(*ids)) {
        const auto information = RL::FindRegister(id->GetUniqueIdentifier())->GetInformation();
        const int address = information->GetAddress();
        if (!information->IsPhysical() || address < refused.firstAddress || address > refused.lastAddress) {
            continue;
        }
        if (lowest < 0 || address < lowest) {
            lowest = address;
            failure.refusedFirst = id->GetUniqueIdentifier();
        }
        if (address > highest) {
            highest = address;
            failure.refusedLast = id->GetUniqueIdentifier();
        }
    }
    return failure;
}

bool InWindow(const RegisterInformation& information, const CRegisterField& field)
{
    // Both ends belong to the window: for 40 to 59, addresses 40 and 59 are in and 60 is out.
    const int address = information.GetAddress();
    return address >= field.GetStartAddress() && address <= field.GetEndAddress();
}

bool IsFileBlock(const CRegisterField& field) { return field.GetFormat().toLower() == kFileFormat; }

/// A block whose read-block register holds 0 is not read; a text naming no cached value never skips.
bool IsBlockSwitchedOff(const CRegisterField& field)
{
    const QString readBlock = field.GetReadBlock();
    // The switch is looked up in the cache when the loop reaches the block, so a value brought in
    // by an earlier block already counts. Just the low 32 bits are compared with 0.
    return !readBlock.isEmpty() && static_cast<uint32_t>(RL::GetValue(readBlock)) == 0;
}

/// Reads the device's own blocks; false at the first failure.
bool ReadDeviceBlocks(const SharedList<CRegister>& registers, const SharedList<CRegisterField>& fields,
                      TReadOutcome& outcome, const CModuleRack::TLog& log, TReadMode mode)
{
    const bool everyRegister = mode == TReadMode::Monitoring;
    int block = -1;
    for (const std::shared_ptr<CRegisterField>& field : std::as_const(*fields)) {
        // Counted before any skip, so the number in the log and in a failure is the block's
        // position in the description, even when earlier blocks were left out.
        ++block;
        if (!field || (!everyRegister && (IsFileBlock(*field) || IsBlockSwitchedOff(*field)))) {
            continue;
        }
        const QString window = Window(block, field->GetStartAddress(), field->GetEndAddress());
        Write(log, QStringLiteral("---"));
        Write(log, QStringLiteral("Trying to read block ") + window);
        TRegisterList ids = MakeSharedList<RegisterIdentification>();
        for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
            const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
            // When reading for configuration, direct access registers are left out here; for
            // modules, ReadModuleBlocks takes exactly those. Monitoring takes every register in
            // the window.
            if ((everyRegister || (information->IsPhysical() && !information->GetDirectAccess())) &&
                InWindow(*information, *field)) {
                AddId(ids, information->GetUniqueIdentifier());
            }
        }
        // A window without matching registers sends no request and is not a failure; the log then
        // shows the attempt without a result line.
        if (ids->isEmpty()) {
            continue;
        }
        const int result = CC::ReadRegisterList(ids, field->GetStartAddress(), field->GetEndAddress(), false);
        if (result != CC::kResultOk) {
            Write(log, QStringLiteral("ERROR Trying to read block ") + window);
            // Slot 0 marks a block of the device itself. The identifiers go along so that a
            // refusal can be traced back to registers.
            outcome.failures.append(
                Failure(0, block, field->GetStartAddress(), field->GetEndAddress(), result, ids));
            outcome.result = result;
            return false;
        }
        Write(log, QStringLiteral("Success reading block ") + window);
    }
    return true;
}

/// Reads the blocks of the module in the slot; a failed block ends this module only.
void ReadModuleBlocks(const Device& module, int slotNumber, TReadOutcome& outcome,
                      const CModuleRack::TLog& log, TReadMode mode)
{
    const bool monitoring = mode == TReadMode::Monitoring;
    constexpr int kMonitoringModuleBlocks = 2;
    const SharedList<CRegisterField> fields = module.GetRegisterFields().GetFields();
    const SharedList<CRegister> templates = module.GetDeviceRegisters().GetRegisters();
    if (!fields || !templates) {
        return;
    }
    int block = -1;
    for (const std::shared_ptr<CRegisterField>& field : std::as_const(*fields)) {
        ++block;
        // The limit counts positions, not blocks read: if block 0 is a file block, monitoring
        // reads just block 1 of this module.
        if (monitoring && block >= kMonitoringModuleBlocks) {
            return;
        }
        if (!field || IsFileBlock(*field)) {
            continue;
        }
        const QString window = Window(block, field->GetStartAddress(), field->GetEndAddress());
        Write(log, QStringLiteral("---"));
        Write(log, QStringLiteral("Trying to read block ") + window);
        TRegisterList ids = MakeSharedList<RegisterIdentification>();
        for (const std::shared_ptr<CRegister>& templ : std::as_const(*templates)) {
            const std::shared_ptr<RegisterInformation> information = templ->GetInformation();
            if ((monitoring || information->GetDirectAccess()) && InWindow(*information, *field)) {
                // The slot number makes the identifier unique, so two modules of the same type in
                // different slots keep separate values in the cache.
                AddId(ids, information->GetUniqueIdentifier() + CModuleRack::kModuleSuffix +
                               QString::number(slotNumber));
            }
        }
        if (ids->isEmpty()) {
            continue;
        }
        // A nonzero encapsulated setting sends the read through a tunnel with the block's own read
        // command; otherwise the block is read like one of the device's. Slot 4 still uses tunnel
        // number 3, slot 5 is the first to use 7.
        const int result =
            field->GetEncapsulated() != 0
                ? CC::ReadRegisterBlockEncapsulated(ids, field->GetStartAddress(), field->GetEndAddress(),
                                                    field->GetEncapsulated(), field->GetTunel(),
                                                    slotNumber <= kLastSlotOfFirstTunnel ? kFirstSlotTunnel
                                                                                         : kSecondSlotTunnel,
                                                    field->GetReadCommand())
                : CC::ReadRegisterList(ids, field->GetStartAddress(), field->GetEndAddress(), false);
        if (result != CC::kResultOk) {
            Write(log, QStringLiteral("ERROR Trying to read block ") + window);
            // The refused names stay empty for modules, so DescribeFailures names the slot instead
            // of the registers.
            outcome.failures.append(
                {slotNumber, block, field->GetStartAddress(), field->GetEndAddress(), result});
            // Keeps the result of the earliest failure. Modules go on being read after one fails,
            // and in monitoring a device block may have failed before them.
            if (outcome.result == 0) {
                outcome.result = result;
            }
            return;
        }
        Write(log, QStringLiteral("Success reading block ") + window);
    }
}

void ReadModules(const CSlots& rack, const TModuleMap& modules, TReadOutcome& outcome,
                 const CModuleRack::TLog& log, TReadMode mode)
{
    // The index starts at 0 while slot numbers start at 1, hence index + 1 in the log, the
    // identifiers and the failures. Slots where no module starts are passed over.
    for (int index = 0; index < static_cast<int>(rack.GetSlotCount()); ++index) {
        const CSlot slot = rack.GetSlot(index);
        if (!slot.IsModuleStart()) {
            continue;
        }
        const CModule module = slot.GetModule();
        const auto it = modules.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
        // A module without a description, or with a null one, is logged but not recorded as a
        // failure, so the outcome can still be Ok.
        if (it == modules.end() || !it->second) {
            Write(log, QStringLiteral("Module %1 version %2 in slot %3 has no description: not read")
                           .arg(module.GetId())
                           .arg(module.GetVersion())
                           .arg(index + 1));
            continue;
        }
        ReadModuleBlocks(*it->second, index + 1, outcome, log, mode);
    }
}

/// Before monitoring: the device's blocks up to the first failure, then the modules whatever the
/// device blocks gave; no defaults and no whole-list read.
TReadOutcome ReadForMonitoring(const Device& device, const CSlots& rack, const TModuleMap& modules,
                               const CModuleRack::TLog& log)
{
    TReadOutcome outcome;
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    const SharedList<CRegisterField> fields = device.GetRegisterFields().GetFields();
    // The returned flag can be ignored because a failure is already in the outcome, and the
    // modules are read either way.
    if (registers && !registers->isEmpty() && fields) {
        (void)ReadDeviceBlocks(registers, fields, outcome, log, TReadMode::Monitoring);
    }
    ReadModules(rack, modules, outcome, log, TReadMode::Monitoring);
    return outcome;
}
} // namespace

TReadOutcome ReadDevice(const Device& device, const CSlots& rack, const TModuleMap& modules,
                        const CModuleRack::TLog& log, TReadMode mode)
{
    if (mode == TReadMode::Monitoring) {
        return ReadForMonitoring(device, rack, modules, log);
    }
    TReadOutcome outcome;
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    // A description without registers leaves nothing to read and counts as success.
    if (!registers || registers->isEmpty()) {
        return outcome;
    }
    TRegisterList all = MakeSharedList<RegisterIdentification>();
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
        const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
        AddId(all, information->GetUniqueIdentifier());
        // Defaults go into the cache before the first read, so values from the device replace them
        // and registers that no block covers keep their default. A default that is not a number
        // ends the reading before any request is sent; defaults stored for earlier registers
        // remain in the cache.
        if (device.HasRack()) {
            const std::optional<int64_t> value = CModuleRack::DefaultValue(information->GetDefaultValue());
            if (!value) {
                Write(log, QStringLiteral("ERROR the default value \"%1\" of %2 is not a number")
                               .arg(information->GetDefaultValue(), information->GetUniqueIdentifier()));
                outcome.badDefault = information->GetUniqueIdentifier();
                outcome.result = kDefaultNotNumber;
                return outcome;
            }
            RL::SetValue(information->GetUniqueIdentifier(), *value);
        }
    }
    const SharedList<CRegisterField> fields = device.GetRegisterFields().GetFields();
    // Without blocks the whole list is requested over the full address range, 0 to 65535, and
    // recorded as block 0 on failure. This path ends here, so no module is read.
    if (!fields || fields->isEmpty()) {
        outcome.result = CC::ReadRegisterList(all, 0, 65535, false);
        if (outcome.result != CC::kResultOk) {
            outcome.failures.append(Failure(0, 0, 0, kLastAddress, outcome.result, all));
        }
        return outcome;
    }
    // A failed device block ends the configuration read, and the modules are not tried.
    if (!ReadDeviceBlocks(registers, fields, outcome, log, mode)) {
        return outcome;
    }
    const SharedStringList compatible = device.GetCompatibleModules();
    // The rack is looked at only when the description names compatible modules.
    if (compatible && !compatible->isEmpty()) {
        ReadModules(rack, modules, outcome, log, mode);
    }
    return outcome;
}

QString DescribeFailures(const TReadOutcome& outcome)
{
    QStringList lines;
    if (!outcome.badDefault.isEmpty()) {
        lines.append(CTranslationController::GetText(kTextDefaultNotANumber).arg(outcome.badDefault));
    }
    // What the user reads names the settings, not the read's blocks; the log keeps the blocks.
    for (const TReadFailure& failure : outcome.failures) {
        // The order of the tests decides the text. A refusal with known registers names them, one
        // parameter or a first and last; then comes the module's slot; then a window covering 0 to
        // 65535 says nothing was read; any other window is given by its addresses, for example 40
        // and 59.
        if (!failure.refusedFirst.isEmpty() && failure.slotNumber == 0) {
            lines.append(failure.refusedFirst == failure.refusedLast
                             ? CTranslationController::GetText(kTextParameterNotGiven)
                                   .replace(QStringLiteral("[PARAM]"), RL::ParameterText(failure.refusedFirst))
                             : CTranslationController::GetText(kTextBlockNotGiven)
                                   .replace(QStringLiteral("[FIRST]"), RL::ParameterText(failure.refusedFirst))
                                   .replace(QStringLiteral("[LAST]"), RL::ParameterText(failure.refusedLast)));
        } else if (failure.slotNumber != 0) {
            lines.append(CTranslationController::GetText(kTextModuleNotRead).arg(failure.slotNumber));
        } else if (failure.firstAddress <= 0 && failure.lastAddress >= kLastAddress) {
            lines.append(CTranslationController::GetText(kTextNothingRead));
        } else {
            lines.append(CTranslationController::GetText(kTextAddressesNotRead)
                             .arg(static_cast<uint32_t>(failure.firstAddress))
                             .arg(static_cast<uint32_t>(failure.lastAddress)));
        }
    }
    return lines.join(u'\n');
}

int FailureHeadline(const TReadOutcome& outcome)
{
    // The check for an empty list is needed because all_of is true for no elements: a bad default
    // without failed reads would otherwise be headed as a refusal. One unanswered read or one
    // module failure among refusals is enough for the "not answered" text.
    const bool allRefused =
        !outcome.failures.isEmpty() && std::all_of(outcome.failures.cbegin(), outcome.failures.cend(),
                                                   [](const TReadFailure& failure) {
                                                       return !failure.refusedFirst.isEmpty() &&
                                                              failure.slotNumber == 0;
                                                   });
    return allRefused ? kTextReadRefused : kTextNotAnswered;
}

bool NeedsRangeRepair(const Device& device)
{
    const uint16_t identifier = device.GetIdentification().GetDeviceIdentifier();
    return identifier == 74 || identifier == 77 || device.HasRack();
}

QString RepairRanges(const Device& device)
{
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    if (!registers) {
        return {};
    }
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
        const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
        const QString identifier = information->GetUniqueIdentifier();
        const int64_t value = RL::GetValue(identifier);
        // Values within their limits stay untouched, so a second run leaves them as they are.
        if (RL::IsWithinLimits(identifier, value)) {
            continue;
        }
        if (device.HasRack()) {
            const std::optional<int64_t> fallback = CModuleRack::DefaultValue(information->GetDefaultValue());
            if (!fallback) {
                // Stops at this register; replacements made for earlier ones stay in the cache.
                return identifier;
            }
            RL::SetValue(identifier, *fallback);
        } else {
            // The value moves to the nearer end of its range: with limits 10 to 100, 130 becomes
            // 100 and 3 becomes 10.
            RL::SetValue(identifier, RL::GetViolatedLimit(identifier, value));
        }
    }
    return {};
}
} // namespace CDeviceRead
