// The configuration screen's tab structure decided without a window: the tab records of an interface
// description, which screens of a hardware variant are shown, the decorations of a screen's page and
// the rules that show a page or offer a model change. Reads the current device and the value cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/InterfaceScreen.h"
#include "model/InterfaceStructure.h"

/// One category of the interface description as the screen uses it: its translated caption and its
/// screens in order (owned by the description).
struct Tab_Config
{
    QString caption;
    QList<std::shared_ptr<InterfaceScreen>> screens;
};

namespace CTabStructure {
inline constexpr int kBasicCategory = 0;
inline constexpr int kResourcesCategory = 1;
inline constexpr int kCyclesCategory = 2;
/// Each of the Resources and Cycles pages has room for this many screens.
inline constexpr int kPagerPages = 20;

struct TCollectedTabs
{
    std::vector<Tab_Config> tabs;
    /// Screens of the third category shown after the expansion modules.
    QList<std::shared_ptr<InterfaceScreen>> afterModules;
    QStringList resourceScreenIds;
};

/// The tab records of the description's categories, in order; the after-modules screens of the third
/// category are kept apart.
TCollectedTabs CollectTabRecords(const InterfaceStructure& interfaceStructure);

/// The family of faceplates of a device identifier (2 for any identifier not listed).
int DeviceFamilyOf(uint16_t deviceIdentifier);

/// The positions of the screens shown for a hardware variant: every screen when the variant lists
/// none; otherwise the module screens and the screens the variant names, in order.
QList<int> ShownScreenPositions(const QList<std::shared_ptr<InterfaceScreen>>& screens,
                                const QStringList& variantScreens);

/// The lock picture of a screen's page: online only, for a protection expression that holds.
bool IsScreenLocked(const ScreenInformation& screen, bool offline);
/// The badge of a screen's page: the module number of a module screen, else empty.
QString ScreenBadge(const ScreenInformation& screen);
/// A programs page offers the ramp/soak button when the total of programs compares, as text, above "0".
bool OffersRampSoak(const QString& totalProgramsText);
bool IsProgramsScreen(const ScreenInformation& screen);

/// The upgrade link of a custom-information column: empty when hidden.
QString UpgradeLinkText(bool tcp, const QString& address, int tcpPort, const QString& secondInfoText);

/// A page whose display register holds a value above 0 (or none) is shown.
bool IsPageShownByValue(int64_t value);

/// True when a hardware variant other than the device's own is listed.
bool IsChangeModelAvailable(const SharedList<PAInformation>& hardwareVariants);
} // namespace CTabStructure
