#include "model/readers/V7BlockArrays.h"

#include "model/readers/V7ReadingContext.h"
#include "model/readers/V7RegisterReader.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::ReadChildText;

namespace DeviceDescriptionV7Parser {
namespace {
const QString kExternalModuleSuffix = QStringLiteral("_EXT_MOD_");

SpecialDependency ExpandSpecialDependency(const SpecialDependency& dependency, const QString& number)
{
    QString base = dependency.GetBaseRegister();
    if (base.contains(QLatin1String("_PG"))) {
        base += number;
    }
    return SpecialDependency(base, dependency.GetBeforeWriteRule(), dependency.GetAfterWriteRule());
}

Composition ExpandComposition(const Composition& composition, const QString& suffix, const QString& number)
{
    auto concatenations = MakeSharedList<Concatenation>();
    for (const auto& concatenation : *composition.GetConcatenations()) {
        concatenations->append(std::make_shared<Concatenation>(concatenation->GetRegister() + suffix + number,
                                                               Expression(QStringLiteral("VALUE"))));
    }
    return Composition(concatenations);
}

// Turns block mode off however the loop ends, so a fault inside never leaves it on.
struct TBlockModeGuard
{
    V7ReadingContext& ctx;
    ~TBlockModeGuard()
    {
        ctx.Block.Active = false;
        ctx.ExternalModuleMode = false;
        ctx.ExternalModuleNumber = 0;
    }
};

void AppendCopiesOfArray(V7ReadingContext& ctx, const pugi::xml_node& array, RegisterKind kind,
                         QList<std::shared_ptr<CRegister>>& list)
{
    const QString suffix = ReadChildText(array, "Suffix");
    ctx.Block.Suffix = suffix;
    ctx.ExternalModuleMode = suffix == kExternalModuleSuffix;
    const int32_t quantity =
        XmlReading::RequiredInt(ReadChildText(array, "Quantity"), Child(array, "Quantity"));
    const int32_t baseAddress =
        XmlReading::RequiredInt(ReadChildText(array, "BaseAddress"), Child(array, "BaseAddress"));
    const int32_t blockSize =
        XmlReading::RequiredInt(ReadChildText(array, "BlockSize"), Child(array, "BlockSize"));
    if (!BlockArrayFits(quantity, baseAddress, blockSize)) {
        // Copies past the last address would wrap onto other registers; the array's own record
        // refuses the same numbers, so the array gives no copies at all.
        if (kind == RegisterKind::Physical) {
            ctx.Warn(XmlReading::NodePath(array) +
                     QStringLiteral(" refused: %1 blocks of %2 from address %3 pass the last Modbus address")
                         .arg(quantity)
                         .arg(blockSize)
                         .arg(baseAddress));
        }
        return;
    }
    const char* listName = kind == RegisterKind::Physical ? "PhysicalRegisters" : "VirtualRegisters";
    for (const pugi::xml_node templateElement : Child(Child(array, "Registers"), listName).children()) {
        for (int32_t n = 1; n <= quantity; ++n) {
            ctx.Block.Number = static_cast<uint32_t>(n);
            ctx.ExternalModuleNumber = ctx.ExternalModuleMode ? n : 0;
            const QString number = QString::number(n);
            std::shared_ptr<CRegister> copy;
            if (kind == RegisterKind::Physical) {
                copy = ReadPhysicalRegister(ctx, templateElement);
                if (!copy) {
                    continue;
                }
            } else {
                auto virtualCopy = ReadVirtualRegister(ctx, templateElement);
                virtualCopy->SetComposition(ExpandComposition(virtualCopy->GetComposition(), suffix, number));
                copy = virtualCopy;
            }
            const auto information = copy->GetInformation();
            information->SetUniqueIdentifier(information->GetUniqueIdentifier() + suffix + number);
            if (kind == RegisterKind::Physical) {
                const uint32_t address = static_cast<uint32_t>(n - 1) * static_cast<uint32_t>(blockSize) +
                                         static_cast<uint32_t>(baseAddress) + information->GetAddress();
                information->SetAddress(static_cast<uint16_t>(address));
            }
            copy->SetSpecialDependency(ExpandSpecialDependency(copy->GetSpecialDependency(), number));
            information->SetPhysical(kind == RegisterKind::Physical);
            list.append(copy);
            ctx.AddReaderRegister(copy);
        }
    }
}
} // namespace

bool BlockArrayFits(int32_t quantity, int32_t baseAddress, int32_t blockSize)
{
    if (quantity < 0 || baseAddress < 0 || blockSize < 0) {
        return false;
    }
    const uint64_t reach = static_cast<uint64_t>(blockSize) * static_cast<uint64_t>(quantity) +
                           static_cast<uint64_t>(baseAddress) + static_cast<uint64_t>(blockSize);
    return reach <= 0xFFFF;
}

void AppendBlockCopies(V7ReadingContext& ctx, const pugi::xml_node& listElement, RegisterKind kind,
                       QList<std::shared_ptr<CRegister>>& list)
{
    const pugi::xml_node arrays = Child(listElement.parent().parent(), "RegisterBlockArrays");
    if (!arrays.first_child()) {
        return;
    }
    TBlockModeGuard guard{ctx};
    ctx.Block.Active = true;
    for (const pugi::xml_node array : arrays.children()) {
        AppendCopiesOfArray(ctx, array, kind, list);
    }
}

RegisterBlockArrays ReadRegisterBlockArrays(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    auto arrays = MakeSharedList<CRegisterBlockArrayInformation>();
    TBlockModeGuard guard{ctx};
    uint32_t position = 0;
    for (const pugi::xml_node array : node.children()) {
        const QString genericName = ReadChildText(array, "GenericName");
        const QString suffix = ReadChildText(array, "Suffix");
        const int32_t quantity =
            XmlReading::OptionalInt(ReadChildText(array, "Quantity"), Child(array, "Quantity"));
        const int32_t baseAddress =
            XmlReading::OptionalInt(ReadChildText(array, "BaseAddress"), Child(array, "BaseAddress"));
        const int32_t blockSize =
            XmlReading::OptionalInt(ReadChildText(array, "BlockSize"), Child(array, "BlockSize"));
        ctx.Block.Active = true;
        ctx.Block.Number = ++position;
        ctx.Block.Suffix = suffix;
        const DeviceRegisters templates = ReadRegisters(ctx, Child(array, "Registers"));
        arrays->append(std::make_shared<CRegisterBlockArrayInformation>(genericName, suffix, quantity,
                                                                        baseAddress, blockSize, templates));
    }
    return RegisterBlockArrays(arrays);
}
} // namespace DeviceDescriptionV7Parser
