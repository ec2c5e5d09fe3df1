/*
 * Picks, filters and lays out the models offered for selection. KeepNewestVersions thins the
 * catalogue, MatchesSearch compares a typed text with the text SearchText builds for a model,
 * TileRows turns the resulting visibility flags into rows, and Variants lists what the chosen
 * model offers. No state is kept between calls, and null lists or null entries are skipped.
 */
#include "ui/connections/CModelSelection.h"

#include "services/CTranslationController.h"

namespace CModelSelection {
namespace {
QString Squeezed(const QString& text)
{
    QString result = text.toUpper();
    result.remove(QLatin1Char(' '));
    return result;
}
} // namespace

// Compares each description with the last kept one only, so equal identifiers must stand next to
// each other: identifiers 5, 5, 7, 5 leave three entries.
SharedList<Device> KeepNewestVersions(const SharedList<Device>& descriptions)
{
    auto kept = MakeSharedList<Device>();
    if (descriptions == nullptr) {
        return kept;
    }
    for (const std::shared_ptr<Device>& description : *descriptions) {
        if (description == nullptr) {
            continue;
        }
        const DeviceIdentification identification = description->GetIdentification();
        if (kept->isEmpty() ||
            kept->last()->GetIdentification().GetDeviceIdentifier() != identification.GetDeviceIdentifier()) {
            kept->append(description);
        } else if (identification.GetFirmwareVersion() >
                   kept->last()->GetIdentification().GetFirmwareVersion()) {
            kept->last() = description;
        }
    }
    return kept;
}

bool IsExpansionModule(const Device& description)
{
    const DeviceIdentification identification = description.GetIdentification();
    return identification.GetModuleType() != 0 && identification.GetModuleSize() != 0;
}

QString SearchText(const Device& description, const InterfaceStructure& interface)
{
    // The blanks between the parts do not affect a match, because MatchesSearch removes them
    // again.
    QString text = CTranslationController::Translate(description.GetAbout().GetComercialName()).toUpper() +
                   QLatin1Char(' ');
    const SharedList<PAInformation> variants = interface.GetPAS();
    for (const std::shared_ptr<PAInformation>& variant :
         variants ? *variants : QList<std::shared_ptr<PAInformation>>()) {
        if (variant != nullptr) {
            // Both the written and the shown descriptions, so that a search in either finds the model.
            text += variant->GetIdentification() + QLatin1Char(' ') + variant->GetDescription() +
                    QLatin1Char(' ') + variant->GetDescriptionFull() + QLatin1Char(' ') +
                    CTranslationController::Translate(variant->GetDescription()) + QLatin1Char(' ') +
                    CTranslationController::Translate(variant->GetDescriptionFull());
        }
    }
    text += QLatin1Char(' ');
    if (!interface.GetRAS().GetTotalPrograms().isEmpty()) {
        text += QLatin1String(kRampSoakKeywords);
    }
    return text;
}

bool MatchesSearch(const QString& search, const Device& description, const InterfaceStructure& interface)
{
    if (search.isEmpty()) {
        return true;
    }
    // "ramps so" becomes "RAMPSSO" and is found in the squeezed keywords. A search of blanks alone
    // squeezes to nothing and matches every model.
    return Squeezed(SearchText(description, interface)).contains(Squeezed(search));
}

// With width 650 the fourth visible tile finds 50 left and starts row 1; with 600 the third does,
// as 200 is less than 210. Below 210 even the first tile moves to row 1.
std::vector<int> TileRows(int width, const std::vector<bool>& visible)
{
    std::vector<int> rows;
    int row = 0;
    int left = 0;
    for (const bool shown : visible) {
        if (width - left < kRowSpace) {
            ++row;
            left = 0;
        }
        // Hidden tiles get a row too, which keeps the result index equal to the tile index.
        rows.push_back(row);
        if (shown) {
            left += kTileWidth;
        }
    }
    return rows;
}

TVariants Variants(const InterfaceStructure& interface)
{
    TVariants variants;
    const SharedList<PAInformation> list = interface.GetPAS();
    for (const std::shared_ptr<PAInformation>& variant :
         list ? *list : QList<std::shared_ptr<PAInformation>>()) {
        // Skipping the variant before either append keeps both lists the same length, so one index
        // serves both.
        if (variant == nullptr) {
            continue;
        }
        variants.items << variant->GetIdentification() + QStringLiteral(" - ") +
                              CTranslationController::Translate(variant->GetDescription());
        variants.hardwareTypeValues << variant->GetHardwareTypeValue();
    }
    return variants;
}
} // namespace CModelSelection
