/*
 * Turns an interface description into tab records and answers the questions the screen asks about
 * them. CollectTabRecords sorts the screens by category position, and ShownScreenPositions later
 * picks from such a screen list by index. The lock and model-change rules go through
 * CRegistersLogicController, so their answers can change with the register values, while the other
 * rules depend on their arguments alone.
 */
#include "ui/editor/CTabStructure.h"

#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"

namespace CTabStructure {
namespace {
const QString kUpgradeAddress = QStringLiteral("192.168.4.1");
constexpr int kUpgradePort = 49152;
} // namespace

TCollectedTabs CollectTabRecords(const InterfaceStructure& interfaceStructure)
{
    TCollectedTabs collected;
    const auto categories = interfaceStructure.GetCategories();
    if (!categories) {
        return collected;
    }
    for (int i = 0; i < categories->size(); ++i) {
        const auto& category = categories->at(i);
        Tab_Config record;
        record.caption =
            CTranslationController::Translate(category->GetCategoryInformation().GetExpandedName());
        for (const auto& screen : std::as_const(*category->GetScreens())) {
            const ScreenInformation information = screen->GetScreenInformation();
            // The flag counts in the third category only; elsewhere a screen carrying it stays in
            // its tab.
            if (i == kCyclesCategory && information.GetAfterModules()) {
                collected.afterModules.append(screen);
                continue;
            }
            record.screens.append(screen);
            if (i == kResourcesCategory) {
                collected.resourceScreenIds.append(information.GetUniqueIdentifier());
            }
        }
        // A category without screens still gets a record, which keeps the index in tabs equal to
        // the category index.
        collected.tabs.push_back(record);
    }
    return collected;
}

int DeviceFamilyOf(uint16_t deviceIdentifier)
{
    switch (deviceIdentifier) {
    case 32:
        return 0;
    case 65:
    case 74:
    case 77:
    case 78:
        return 1;
    case 208:
        return 3;
    case 1:
    case 6:
    case 18:
    case 48:
        return 4;
    case 3:
    case 80:
    case 1003:
        return 5;
    case 69:
    case 70:
        return 6;
    case 2:
        return 7;
    case 5:
    case 17:
        return 8;
    case 96:
        return 9;
    case 1296:
    case 1298:
        return 10;
    case 1024:
        return 11;
    case 1312:
        return 12;
    default:
        return 2;
    }
}

QList<int> ShownScreenPositions(const QList<std::shared_ptr<InterfaceScreen>>& screens,
                                const QStringList& variantScreens)
{
    QList<int> shown;
    for (int p = 0; p < screens.size(); ++p) {
        const ScreenInformation information = screens.at(p)->GetScreenInformation();
        // Module screens pass whatever the variant names, because its list is matched against
        // identifiers and they are exempt from that match.
        if (variantScreens.isEmpty() || information.GetModuleScreen() ||
            variantScreens.contains(information.GetUniqueIdentifier())) {
            shown.append(p);
        }
    }
    return shown;
}

bool IsScreenLocked(const ScreenInformation& screen, bool offline)
{
    // The order matters: offline or with an empty expression, nothing is evaluated and the screen
    // counts as unlocked.
    return !offline && !screen.GetProtected().isEmpty() &&
           CRegistersLogicController::EvaluateExpressionText(screen.GetProtected());
}

QString ScreenBadge(const ScreenInformation& screen)
{
    return screen.GetModuleScreen() ? QString::number(screen.GetModuleNumber()) : QString();
}

bool OffersRampSoak(const QString& totalProgramsText)
{
    // Compared character by character, not as numbers: "10" and "00" come after "0", while an
    // empty text and "-1" come before it.
    return QString::compare(totalProgramsText, QStringLiteral("0")) > 0;
}

bool IsProgramsScreen(const ScreenInformation& screen)
{
    // Looks at the name as the description holds it, without passing it through the translation.
    return screen.GetExpandedName().contains(QLatin1String("Programas"));
}

QString UpgradeLinkText(bool tcp, const QString& address, int tcpPort, const QString& secondInfoText)
{
    if (tcp && address == kUpgradeAddress && tcpPort == kUpgradePort) {
        return kUpgradeAddress + QStringLiteral("/upgrade");
    }
    if (secondInfoText == QLatin1String("0.0.0.0")) {
        return {};
    }
    return secondInfoText + QStringLiteral("/upgrade");
}

bool IsPageShownByValue(int64_t value) { return value > 0; }

// A null list offers no change, and null entries are skipped. The first variant that differs from
// the device settles the answer.
bool IsChangeModelAvailable(const SharedList<PAInformation>& hardwareVariants)
{
    if (!hardwareVariants) {
        return false;
    }
    for (const auto& variant : std::as_const(*hardwareVariants)) {
        if (!variant) {
            continue;
        }
        const int64_t deviceValue = CRegistersLogicController::GetValue(variant->GetHardwareTypeAddress());
        // Only the low 16 bits of the register count: a value of 0x10005 is compared as 5.
        if (variant->GetHardwareTypeValue().toInt() != static_cast<int>(deviceValue & 0xFFFF)) {
            return true;
        }
    }
    return false;
}
} // namespace CTabStructure
