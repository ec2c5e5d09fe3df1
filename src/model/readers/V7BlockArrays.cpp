#include "model/readers/V7BlockArrays.h"

#include <algorithm>
#include <iterator>
#include <optional>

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
    const char* listName = kind == RegisterKind::Physical ? "PhysicalRegisters" : "VirtualRegisters";
    const pugi::xml_node templates = Child(Child(array, "Registers"), listName);
    const auto templateCount = static_cast<int64_t>(std::distance(templates.begin(), templates.end()));
    int64_t& copies = kind == RegisterKind::Physical ? ctx.PhysicalBlockCopies : ctx.VirtualBlockCopies;
    copies += std::max<int64_t>(quantity, 0) * templateCount;
    if (copies > kMaxBlockCopies) {
        XmlReading::Fail(array, QStringLiteral("makes more than %1 block copies").arg(kMaxBlockCopies));
    }
    if (kind == RegisterKind::Physical) {
        for (const pugi::xml_node templateElement : templates.children()) {
            const uint16_t address = ReadPhysicalAddress(Child(templateElement, "PhysicalInformation"));
            if (!BlockCopiesFit(quantity, baseAddress, blockSize, address)) {
                // A copy past the last address would wrap onto another register of the device.
                ctx.Warn(XmlReading::NodePath(array) +
                         QStringLiteral(" refused: %1 blocks of %2 from address %3 pass the last Modbus "
                                        "address")
                             .arg(quantity)
                             .arg(blockSize)
                             .arg(baseAddress));
                return;
            }
        }
    }
    for (const pugi::xml_node templateElement : templates.children()) {
        // The information texts of a physical template never name the block: read once, copied.
        std::optional<PhysicalInformation> information;
        for (int32_t n = 1; n <= quantity; ++n) {
            ctx.Block.Number = static_cast<uint32_t>(n);
            ctx.ExternalModuleNumber = ctx.ExternalModuleMode ? n : 0;
            const QString number = QString::number(n);
            std::shared_ptr<CRegister> copy;
            if (kind == RegisterKind::Physical) {
                const bool first = n == 1;
                if (first) {
                    information = ReadPhysicalInformation(ctx, Child(templateElement, "PhysicalInformation"));
                }
                // A record that does not convert leaves each copy out with its warning, as a template read
                // per copy does.
                copy = information ? ReadPhysicalRegisterWith(ctx, templateElement, *information, !first)
                                   : ReadPhysicalRegister(ctx, templateElement);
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
            ctx.AddReaderRegister(information->GetUniqueIdentifier(), copy);
            list.append(std::move(copy));
        }
    }
}
} // namespace

bool BlockCopiesFit(int32_t quantity, int32_t baseAddress, int32_t blockSize, uint16_t templateAddress)
{
    if (quantity <= 0) {
        return true;
    }
    // The address grows or shrinks steadily with the block: the first and the last copy bound it.
    const int64_t first = static_cast<int64_t>(baseAddress) + templateAddress;
    const int64_t last = first + static_cast<int64_t>(quantity - 1) * blockSize;
    return std::min(first, last) >= 0 && std::max(first, last) <= 0xFFFF;
}

void AppendBlockCopies(V7ReadingContext& ctx, const pugi::xml_node& device, RegisterKind kind,
                       QList<std::shared_ptr<CRegister>>& list)
{
    const pugi::xml_node arrays = Child(device, "RegisterBlockArrays");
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
