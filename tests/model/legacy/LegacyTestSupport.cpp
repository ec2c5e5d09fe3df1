#include "LegacyTestSupport.h"

namespace LegacyTest {
namespace {
QString StatementText(const std::shared_ptr<Statement>& statement)
{
    QString kind = QStringLiteral("Statement");
    if (std::dynamic_pointer_cast<Expression>(statement)) {
        kind = QStringLiteral("Expression");
    } else if (std::dynamic_pointer_cast<IfConditional>(statement)) {
        kind = QStringLiteral("If");
    } else if (std::dynamic_pointer_cast<SwitchConditional>(statement)) {
        kind = QStringLiteral("Switch");
    } else if (std::dynamic_pointer_cast<Conditional>(statement)) {
        kind = QStringLiteral("Conditional");
    }
    return kind + QLatin1Char('[') + Printed(statement) + QLatin1Char(']');
}

QString ClearRecordText(const std::shared_ptr<AfterWriteRule>& record)
{
    if (const auto list = std::dynamic_pointer_cast<RegistersList>(record)) {
        return QStringLiteral("RegistersList ") + list->GetRegisters()->join(QLatin1Char(','));
    }
    if (const auto interval = std::dynamic_pointer_cast<AddressInterval>(record)) {
        return QStringLiteral("AddressInterval %1-%2")
            .arg(interval->GetFirstAddress())
            .arg(interval->GetLastAddress());
    }
    return QStringLiteral("ClearCachedRegisterValues");
}

// The older layouts make the cache-clearing record the rule itself; the current reader keeps it in the
// rule's clear-cached list. Either way the same record is carried, and nothing but the readers reads it.
QString AfterRuleText(const std::shared_ptr<AfterWriteRule>& rule)
{
    QStringList records;
    if (std::dynamic_pointer_cast<ClearCachedRegisterValues>(rule)) {
        records.append(ClearRecordText(rule));
    }
    for (const auto& record : *rule->GetClearCachedList()) {
        records.append(ClearRecordText(record));
    }
    return QStringLiteral("clears [%1], %2 set values")
        .arg(records.join(QLatin1Char(';')))
        .arg(rule->GetSetValueList()->size());
}

QString EnumerationText(const Enumeration& enumeration)
{
    QStringList items;
    for (const auto& association : *enumeration.GetAssociations()) {
        items.append(association->GetValue() + QLatin1Char('=') + association->GetRepresentation());
    }
    return QStringLiteral("Enumeration ") + items.join(QLatin1Char(','));
}

QString ComplexText(const std::shared_ptr<ComplexRepresentation>& complex)
{
    if (const auto enumeration = std::dynamic_pointer_cast<Enumeration>(complex)) {
        return EnumerationText(*enumeration);
    }
    if (const auto decimal = std::dynamic_pointer_cast<DecimalFormatting>(complex)) {
        return QStringLiteral("DecimalFormatting ") + decimal->GetExponent();
    }
    return QStringLiteral("none");
}

QString StringText(const std::shared_ptr<StringRepresentation>& text)
{
    if (const auto enumeration = std::dynamic_pointer_cast<Enumeration>(text)) {
        return EnumerationText(*enumeration);
    }
    return QStringLiteral("none");
}

void AddRegister(QStringList& lines, const CRegister& reg)
{
    const auto information = reg.GetInformation();
    const auto virtualRegister = dynamic_cast<const VirtualRegister*>(&reg);
    const QString id = information->GetUniqueIdentifier();
    auto add = [&](const QString& what, const QString& value) {
        lines.append(id + QLatin1Char(' ') + what + QStringLiteral(": ") + value);
    };
    add(QStringLiteral("kind"),
        virtualRegister != nullptr ? QStringLiteral("virtual") : QStringLiteral("physical"));
    add(QStringLiteral("physical flag"),
        information->IsPhysical() ? QStringLiteral("1") : QStringLiteral("0"));
    if (virtualRegister == nullptr) {
        add(QStringLiteral("address"), QString::number(information->GetAddress()));
        add(QStringLiteral("direct access"), QString::number(information->GetDirectAccess()));
        add(QStringLiteral("commands"),
            information->GetReadCommand() + QLatin1Char('/') + information->GetWriteCommand());
    }
    add(QStringLiteral("names"), QStringList{information->GetMnemonic(), information->GetExpandedName(),
                                             information->GetDescription(), information->GetDefaultValue()}
                                     .join(QLatin1Char('|')));
    const Constraints constraints = reg.GetConstraints();
    add(QStringLiteral("writable"), StatementText(constraints.GetAccess().GetWritable()));
    add(QStringLiteral("displayable"), StatementText(constraints.GetAccess().GetDisplayable()));
    add(QStringLiteral("dynamic"), StatementText(constraints.GetAccess().GetDynamic()));
    add(QStringLiteral("lower"), StatementText(constraints.GetRange().GetLowerLimit()));
    add(QStringLiteral("upper"), StatementText(constraints.GetRange().GetUpperLimit()));
    const SpecialDependency dependency = reg.GetSpecialDependency();
    add(QStringLiteral("base"), dependency.GetBaseRegister());
    add(QStringLiteral("after write"), AfterRuleText(dependency.GetAfterWriteRule()));
    const VisualFormatting formatting = reg.GetVisualFormatting();
    add(QStringLiteral("type"), formatting.GetTypeConversion().GetSourceType() + QStringLiteral("->") +
                                    formatting.GetTypeConversion().GetTargetType());
    add(QStringLiteral("transformation"),
        StatementText(formatting.GetValueTransformation().GetTransformation()) + QLatin1Char(' ') +
            StatementText(formatting.GetValueTransformation().GetReverseTransformation()));
    add(QStringLiteral("complex"), ComplexText(formatting.GetComplexRepresentation()));
    add(QStringLiteral("string"), StringText(formatting.GetStringRepresentation()));
    add(QStringLiteral("affixes"),
        formatting.GetAffixAppend().GetPrefix() + QLatin1Char('|') + formatting.GetAffixAppend().GetSuffix());
    if (virtualRegister != nullptr) {
        QStringList parts;
        for (const auto& concatenation : *virtualRegister->GetComposition().GetConcatenations()) {
            parts.append(concatenation->GetRegister());
        }
        add(QStringLiteral("composition"), parts.join(QLatin1Char(',')));
    }
}

QString IntsText(const SharedList<int32_t>& list)
{
    QStringList values;
    for (const int value : Ints(list)) {
        values.append(QString::number(value));
    }
    return values.join(QLatin1Char(','));
}
} // namespace

QStringList Digest(const Device& device)
{
    QStringList lines;
    const DeviceIdentification identification = device.GetIdentification();
    lines.append(QStringLiteral("identification: %1 %2 %3 %4 %5 %6")
                     .arg(identification.GetDeviceIdentifier())
                     .arg(identification.GetVersion())
                     .arg(identification.GetHardwareVersion())
                     .arg(identification.GetFirmwareVersion())
                     .arg(identification.GetUrlId())
                     .arg(identification.GetSpecialFontName()));
    const About about = device.GetAbout();
    lines.append(QStringLiteral("about: ") +
                 QStringList{about.GetProductName(), about.GetComercialName(), about.GetDescription(),
                             about.GetImgColor(), about.GetSerialNumberRegister(), about.GetTagName()}
                     .join(QLatin1Char('|')) +
                 (about.GetSpecialVersion() ? QStringLiteral(" special") : QString()));
    lines.append(QStringLiteral("password: ") + device.GetDefaultPassword());
    const DeviceRegisters registers = device.GetDeviceRegisters();
    const ProtectionRegisters protection = registers.GetProtectionRegisters();
    lines.append(QStringLiteral("protection: %1 %2 %3 %4 %5")
                     .arg(protection.GetAutentication(), protection.GetPersonalization())
                     .arg(protection.GetValidatePassword())
                     .arg(protection.GetMinimumCharacters())
                     .arg(protection.GetMaximumCharacters()));
    lines.append(QStringLiteral("identification registers: ") +
                 registers.GetIdentificationRegisters().GetDeviceIdentifierRegister() + QLatin1Char(' ') +
                 registers.GetIdentificationRegisters().GetFirmwareVersionRegister());
    lines.append(QStringLiteral("address register: ") + registers.GetCommunicationRegisters().GetAddress());
    lines.append(QStringLiteral("open session: ") +
                 registers.GetOpenSessionRegisters().GetUniqueIdentifier() + QLatin1Char('|') +
                 registers.GetCloseConfig());
    for (const auto& reg : *registers.GetRegisters()) {
        AddRegister(lines, *reg);
    }
    const Communication communication = device.GetCommunication();
    for (const auto& serial : *communication.GetSupportedConfiguration()) {
        lines.append(QStringLiteral("serial: ") + IntsText(serial->GetBaudRates()) + QLatin1Char(' ') +
                     IntsText(serial->GetDataBits()) + QLatin1Char(' ') + IntsText(serial->GetParities()) +
                     QLatin1Char(' ') + IntsText(serial->GetStopBits()));
    }
    for (const auto& protocol : *communication.GetSupportedProtocols()) {
        const auto modbus = std::dynamic_pointer_cast<ModbusRTUParameters>(protocol);
        lines.append(modbus ? QStringLiteral("modbus: %1 %2 %3 %4 %5")
                                  .arg(modbus->GetDefaultReadCommand())
                                  .arg(modbus->GetDefaultWriteCommand())
                                  .arg(modbus->GetDefaultMultipleWriteCommand())
                                  .arg(modbus->GetAllowsMultipleRead())
                                  .arg(modbus->GetAllowsMultipleWrite())
                            : QStringLiteral("protocol: other"));
    }
    QStringList commands;
    for (const auto& command : *communication.GetSupportedCommands()) {
        commands.append(QString::number(command->GetFunctionCode()));
    }
    lines.append(QStringLiteral("commands: ") + commands.join(QLatin1Char(',')));
    lines.append(
        QStringLiteral("rack slots: %1, local modules %2, block arrays %3, compatible %4, channels %5, "
                       "fields %6, single write %7, after read %8")
            .arg(device.GetRackDimensions().GetSlotCount())
            .arg(device.GetLocalModules().GetModules()->size())
            .arg(device.GetRegisterBlockArrays().GetBlockArrays()->size())
            .arg(device.GetCompatibleModules()->size())
            .arg(device.GetModuleChannels().GetCount())
            .arg(device.GetRegisterFields().GetFields()->size())
            .arg(device.GetSingleWriteList()->size())
            .arg(device.GetAfterReadRule().GetSetValueList()->size()));
    return lines;
}
} // namespace LegacyTest
