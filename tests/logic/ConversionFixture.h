// Registers, devices and locale control for the tests of the register conversions (option lists,
// composed registers, value to text and back). Header only; each test program includes it once per file.
#pragma once

#include <memory>

#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "model/Register.h"
#include "services/CConfigurationController.h"
#include "services/UserLocale.h"

namespace ConversionFixture {
// Each part starts as an empty object rather than a null pointer, so a test sets only what it is
// about. The defaults are created anew for each TFormat, but copying one shares its pointers. The
// With... helpers therefore put a new object in place instead of changing the one they find, which
// leaves the caller's format as it was.
struct TFormat
{
    QString sourceType;
    QString targetType;
    // Holds either decimals or an option list, never both: WithDecimals and WithOptions each
    // replace this pointer, so when they are nested the outer call wins. An Enumeration fits here
    // and in string alike.
    std::shared_ptr<ComplexRepresentation> complex = std::make_shared<ComplexRepresentation>();
    std::shared_ptr<StringRepresentation> string = std::make_shared<StringRepresentation>();
    QString prefix;
    QString suffix;
    std::shared_ptr<Statement> transformation = std::make_shared<Statement>();
    std::shared_ptr<Statement> reverseTransformation = std::make_shared<Statement>();
};

inline VisualFormatting MakeFormatting(const TFormat& format)
{
    return VisualFormatting(TypeConversion(format.sourceType, format.targetType),
                            ValueTransformation(format.transformation, format.reverseTransformation),
                            format.complex, format.string, AffixAppend(format.prefix, format.suffix));
}

// stringFormat is separate from TFormat because it belongs to the register's information, not to
// its visual formatting; HOUR is passed this way. The neighbouring arguments are strings too, so
// one put in the wrong place still compiles.
inline std::shared_ptr<CRegister> Physical(const QString& id, const TFormat& format = {},
                                           const QString& stringFormat = {}, int16_t sizeConcatenation = 4)
{
    auto information = std::make_shared<PhysicalInformation>(
        id, 0, false, QString(), QString(), QString(), QString(), QString(), QString(), stringFormat,
        std::make_shared<Statement>(), QString(), sizeConcatenation, false);
    return std::make_shared<PhysicalRegister>(information, SpecialDependency(), Constraints(),
                                              MakeFormatting(format));
}

// Components are kept in the order given, duplicates included, each with an empty expression.
// Their ids are not checked here, so a test that reads them adds the matching registers to the
// device itself.
inline std::shared_ptr<CRegister> Virtual(const QString& id, const QStringList& components,
                                          const QString& stringConcatenation, const QString& format,
                                          const TFormat& formatting = {})
{
    auto information = std::make_shared<VirtualInformation>(
        id, QString(), QString(), QString(), QString(), QString(), stringConcatenation, QString(), format,
        QString(), QString(), QString(), QString(), QString(), QString());
    auto concatenations = MakeSharedList<Concatenation>();
    for (const QString& component : components) {
        concatenations->append(std::make_shared<Concatenation>(component, Expression()));
    }
    return std::make_shared<VirtualRegister>(information, SpecialDependency(), Constraints(),
                                             Composition(concatenations), MakeFormatting(formatting));
}

/// Value/representation pairs in order: {"0", "OFF", "1", "ON"}.
inline std::shared_ptr<Enumeration> Options(const QStringList& pairs)
{
    auto associations = MakeSharedList<Association>();
    // The bound i + 1 keeps the second read inside the list and drops a last entry without a
    // partner: {"0", "OFF", "1"} gives just 0/OFF. The order of the pairs decides the position
    // that a display call reports.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        associations->append(std::make_shared<Association>(pairs.at(i), pairs.at(i + 1)));
    }
    return std::make_shared<Enumeration>(associations);
}

inline SharedList<Association> Items(const QStringList& pairs) { return Options(pairs)->GetAssociations(); }

// Formats built up for a register: each adds its part to the format given.
inline TFormat WithDecimals(const char* exponent, TFormat format = {})
{
    // The exponent is text because it can be a number such as 2, the id of a register that holds
    // the number, or empty.
    format.complex = std::make_shared<DecimalFormatting>(QString::fromLatin1(exponent));
    return format;
}

inline TFormat WithOptions(const QStringList& pairs, TFormat format = {})
{
    format.complex = Options(pairs);
    return format;
}

// Touches only the two affixes, so it can wrap a format that already has options or decimals.
inline TFormat WithAffixes(const char* prefix, const char* suffix, TFormat format = {})
{
    format.prefix = QString::fromLatin1(prefix);
    format.suffix = QString::fromLatin1(suffix);
    return format;
}

/// Makes a device of these registers the current device. Its expressions go to the expression parser,
/// or to the text evaluator when it has a rack.
inline void UseDevice(const QList<std::shared_ptr<CRegister>>& registers, bool withRack = false)
{
    auto list = MakeSharedList<CRegister>();
    list->append(registers);
    const DeviceRegisters deviceRegisters(list, IdentificationRegisters(), CommunicationRegisters(),
                                          ProtectionRegisters(), OpenSessionRegisters(), QString());
    const Device device(DeviceIdentification(), About(), QString(), QString(), deviceRegisters,
                        Communication(), AfterReadRule(), withRack ? RackDimensions(1, 1) : RackDimensions(),
                        LocalModulesList(), RegisterBlockArrays(), CompatibleModules(), ModuleChannels(),
                        RegisterFields(), MakeSharedStringList());
    // ASSERT_EQ leaves only this helper when it fails, and the test body goes on after the call.
    // It also requires the function to return void.
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
}

/// A clean current device and value cache, and a fixed locale whatever LANG says.
class TConversionTest : public ::testing::Test
{
protected:
    // Locale, configuration and cached values are static state that outlives a test. They are
    // reset here as well as in TearDown, so a test does not depend on what ran before it in the
    // same program. A derived fixture that overrides SetUp has to call this one.
    void SetUp() override
    {
        UserLocale::SetForTesting(QLocale::c());
        CConfigurationController::ResetState();
        CRegistersLogicController::ClearValues();
    }
    void TearDown() override
    {
        CRegistersLogicController::ClearValues();
        CConfigurationController::ResetState();
        UserLocale::ResetForTesting();
    }

    // Has to be called from the test body, since SetUp puts the C locale in place first. TearDown
    // undoes it.
    static void UseDecimalComma() { UserLocale::SetForTesting(QLocale(QLocale::German, QLocale::Germany)); }
};
} // namespace ConversionFixture
