/*
 * Keeps the registered screen factories in file-wide variables and builds screens from them,
 * falling back to an empty TScreenFrame. The configuration screen has its own factory because its
 * builder also takes the variant's screens and the offline flag.
 */
#include "ui/main/TScreenFrame.h"

#include <map>

TScreenFrame::TScreenFrame(const QString& frameName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(frameName);
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
}

namespace TScreenFrames {
namespace {
std::map<int, Factory> s_factories;
ConfigurationFactory s_configurationFactory;
} // namespace

void SetFactory(int state, Factory factory)
{
    if (factory) {
        s_factories[state] = std::move(factory);
    } else {
        // Erasing keeps empty functions out of the map, so Create() can call whatever it finds.
        s_factories.erase(state);
    }
}

// State 4 looked up here does not consult s_configurationFactory.
TScreenFrame* Create(int state, TFormMain& owner)
{
    const auto found = s_factories.find(state);
    if (found != s_factories.end()) {
        return found->second(owner);
    }
    return new TScreenFrame(FrameName(state));
}

void SetConfigurationFactory(ConfigurationFactory factory) { s_configurationFactory = std::move(factory); }

TScreenFrame* CreateConfigurationScreen(TFormMain& owner, const QStringList& variantScreens, bool offline)
{
    if (s_configurationFactory) {
        return s_configurationFactory(owner, variantScreens, offline);
    }
    return new TScreenFrame(FrameName(4));
}

QString FrameName(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("TFrameDeviceScanScreen");
    case 2:
        return QStringLiteral("TFrameSelectDevice");
    case 4:
        return QStringLiteral("TFrameConfigurationScreen");
    case 5:
        return QStringLiteral("TFrameRampSoak");
    case 6:
        return QStringLiteral("TFrameMonitoring");
    default:
        return {};
    }
}
} // namespace TScreenFrames
