// The register presence: device registers with their displayable state, module registers per slot,
// and the filter that keeps what the configuration has without touching the catalogue's entries.
#include "ui/editor/CRegisterPresence.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "session/CModule.h"
#include "session/CSlots.h"
#include "ui/editor/TFrameConfigurationScreen.h"

using namespace ConfigurationTest;

namespace {
SharedList<RegisterIdentification> List(const QStringList& names)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const QString& name : names) {
        list->append(std::make_shared<RegisterIdentification>(name));
    }
    return list;
}

// Reduces the entries to their names, so that content and order are compared in one expectation.
QStringList Names(const SharedList<RegisterIdentification>& list)
{
    QStringList names;
    for (const auto& entry : std::as_const(*list)) {
        names.append(entry->GetUniqueIdentifier());
    }
    return names;
}

// Takes the register names from the catalogue's descriptions of a device and a module instead of
// fixed texts, so the tests do not depend on one certain register.
class CRegisterPresenceTest : public ConfigurationFixture
{
protected:
    /// The first register names of a device and of a module description.
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
        m_device = *CatalogueDevice(QStringLiteral("KC480"));
        m_module = *CatalogueDevice(QStringLiteral("KM4AI"));
        // A name that both descriptions have would be found as the device's own, and the plain
        // module name could then not be expected to be unknown.
        QSet<QString> deviceNames;
        for (const auto& reg : std::as_const(*m_device.GetDeviceRegisters().GetRegisters())) {
            deviceNames.insert(reg->GetInformation()->GetUniqueIdentifier());
        }
        // Registers of the module only, not names the device has as well.
        for (const auto& reg : std::as_const(*m_module.GetDeviceRegisters().GetRegisters())) {
            const QString name = reg->GetInformation()->GetUniqueIdentifier();
            if (deviceNames.contains(name)) {
                continue;
            }
            // The loop runs to its end, so the last name of each kind stays. Names starting with
            // VR_ are kept apart because the presence is expected to leave them out for a module.
            if (!name.startsWith(QLatin1String("VR_"))) {
                m_moduleRegister = name;
            } else {
                m_virtualModuleRegister = name;
            }
        }
        // The tests need a module register, while m_virtualModuleRegister may stay empty and is
        // checked for that before use.
        ASSERT_FALSE(m_moduleRegister.isEmpty());
        m_deviceRegister =
            m_device.GetDeviceRegisters().GetRegisters()->first()->GetInformation()->GetUniqueIdentifier();
    }

    Device m_device;
    Device m_module;
    QString m_deviceRegister;
    QString m_moduleRegister;
    QString m_virtualModuleRegister;
};
} // namespace

// The module is filled in for slot 2, so its registers are known by the name ModuleName makes for
// that slot, and the plain name from the description is unknown.
TEST_F(CRegisterPresenceTest, DeviceAndModuleRegistersArePresent)
{
    CRegisterPresence presence;
    presence.Fill(m_device, {{2, m_module}});
    EXPECT_TRUE(presence.HasName(m_deviceRegister));
    // Asks whether there is an answer, not which one, since the device's first register may be one
    // that is not displayable.
    EXPECT_TRUE(presence.Presence(m_deviceRegister).has_value());
    EXPECT_EQ(presence.Presence(CRegisterPresence::ModuleName(m_moduleRegister, 2)),
              std::optional<bool>(true));
    EXPECT_FALSE(presence.HasName(m_moduleRegister));
    if (!m_virtualModuleRegister.isEmpty()) {
        EXPECT_FALSE(presence.HasName(CRegisterPresence::ModuleName(m_virtualModuleRegister, 2)));
    }
}

// Filters a module register, a device register and an unknown name. The first comes back in its
// slot form, the second if its presence is true, and the third is dropped.
TEST_F(CRegisterPresenceTest, FilterTakesTheModuleFormInANewEntryAndLeavesTheGivenOne)
{
    CRegisterPresence presence;
    presence.Fill(m_device, {{2, m_module}});
    const auto catalogueList = List({m_moduleRegister, m_deviceRegister, QStringLiteral("HR_NOT_THERE")});
    // Kept from before the call, so that the entry can be compared afterwards both by name and by
    // pointer.
    const auto firstEntry = catalogueList->first();
    const auto filtered = presence.Filter(catalogueList, 8, 0);
    QStringList expected = {CRegisterPresence::ModuleName(m_moduleRegister, 2)};
    // The expectation follows the presence itself, so the test holds whether or not that register
    // is displayable.
    if (presence.Presence(m_deviceRegister).value_or(false)) {
        expected.append(m_deviceRegister);
    }
    EXPECT_EQ(Names(filtered), expected);
    // The catalogue's entry keeps its name: the module form is a new entry.
    EXPECT_EQ(firstEntry->GetUniqueIdentifier(), m_moduleRegister);
    EXPECT_NE(filtered->first(), firstEntry);
    EXPECT_EQ(presence.Presence(QStringLiteral("HR_NOT_THERE")), std::optional<bool>(false));
}

// Fill has returned before Filter is called, so unknown names have to be dropped at once. The call
// may wait 5000 but must end within 2000 ms, so using up the wait would fail the test.
TEST_F(CRegisterPresenceTest, FilterWaitsForNamesOnlyWhileAFillRuns)
{
    CRegisterPresence presence;
    presence.Fill(m_device, {});
    QElapsedTimer timer;
    timer.start();
    const auto filtered = presence.Filter(List({QStringLiteral("HR_A"), QStringLiteral("HR_B")}), 8, 5000);
    EXPECT_TRUE(filtered->isEmpty());
    EXPECT_LT(timer.elapsed(), 2000);
}

// PluggedModulesOf is first given a map with nothing but the look-alike key, which must yield no
// module, and then one with the right key, which must yield one.
TEST_F(CRegisterPresenceTest, ModuleDescriptionIsFoundByIdentifierAndVersionApart)
{
    // Module 123 version 45 joins to the same decimal text as module 12 version 345.
    CModule module;
    ASSERT_EQ(module.SetId(123), CModule::kValueAccepted);
    ASSERT_EQ(module.SetVersion(45), CModule::kValueAccepted);
    ASSERT_EQ(module.SetSize(1), CModule::kSizeAccepted);
    (void)module.SetName(QStringLiteral("M"));
    CSlots rack;
    ASSERT_EQ(rack.SetSlotCount(8), CSlots::kSlotCountSet);
    ASSERT_EQ(rack.InsertModule(module, 2), CSlots::kModuleInserted);
    const auto description = std::make_shared<Device>(m_module);
    const TModuleMap joinedTwin{{CModuleMap::ModuleKey(12, 345), description}};
    EXPECT_TRUE(TFrameConfigurationScreen::PluggedModulesOf(rack, joinedTwin).isEmpty());
    const TModuleMap own{{CModuleMap::ModuleKey(123, 45), description}};
    const auto plugged = TFrameConfigurationScreen::PluggedModulesOf(rack, own);
    ASSERT_EQ(plugged.size(), 1);
    // The module was inserted at position 2 and slot numbers count from 1, hence 3.
    EXPECT_EQ(plugged.first().slot, 3);
}
