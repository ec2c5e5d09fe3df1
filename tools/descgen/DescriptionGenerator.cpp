/*
 * Builds synthetic device descriptions as XML text, sized by a register count, and writes them to
 * numbered files. GenerateDescription splits the count between plain registers, two block arrays
 * and virtual registers, has the helpers render the pieces and sets them into one document
 * template. WriteDescriptions calls it for each file it could open. Nothing is random and no state
 * is kept, so the same index and count give the same text.
 */
#include "DescriptionGenerator.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace DescriptionGenerator {
namespace {
// Used both for the Quantity of an array and for the share of the register count the arrays take
// up, so the two agree.
constexpr int kBlocks = 8;

QString Expression(const QString& text) { return QStringLiteral("<Expression>%1</Expression>").arg(text); }

QString Information(const QString& id, int address, int index)
{
    return QStringLiteral("<PhysicalInformation><UniqueIdentifier>%1</UniqueIdentifier><Address>%2</Address>"
                          "<Mnemonic>P%3</Mnemonic><ExpandedName>Parameter %3</ExpandedName>"
                          "<Description>Generated parameter %3</Description><DefaultValue>0</DefaultValue>"
                          "</PhysicalInformation>")
        .arg(id)
        .arg(address)
        .arg(index);
}

// Values run from 0 to options - 1, so 4 gives Option 0 to Option 3; a count of 0 gives an empty
// Enumeration element.
QString Enumeration(int options)
{
    QString items;
    for (int i = 0; i < options; ++i) {
        items +=
            QStringLiteral("<Item><Value>%1</Value><Representation>Option %1</Representation></Item>").arg(i);
    }
    return QStringLiteral("<Enumeration>%1</Enumeration>").arg(items);
}

// The parts a register carries besides its information, varied the way real descriptions vary.
QString Parts(int i)
{
    // The choice depends on i alone, so five registers in a row show each of the five shapes once.
    switch (i % 5) {
    case 0:
        // Write access hangs on the register before: i = 5 tests HR_P4=1 and has the limits 0 and
        // 105. Register 0 has none before it and names itself. %6 puts the same enumeration into
        // both representations.
        return QStringLiteral(
                   "<Constraints><Access><Writable><Conditional><If><Condition>%1</Condition><Then>%2"
                   "</Then><Else>%3</Else></If></Conditional></Writable></Access><Range><LowerLimit>%4"
                   "</LowerLimit><UpperLimit>%5</UpperLimit></Range></Constraints>"
                   "<VisualFormatting><ComplexRepresentation>%6</ComplexRepresentation>"
                   "<StringRepresentation>%6</StringRepresentation></VisualFormatting>")
            .arg(Expression(QStringLiteral("HR_P%1=1").arg(i > 0 ? i - 1 : 0)), Expression("true"),
                 Expression("false"), Expression("0"), Expression(QStringLiteral("%1").arg(100 + i)),
                 Enumeration(4));
    case 1:
        // The two formulae are each other's inverse and must change together: a raw 215 is shown
        // as 21.5, and 21.5 is written back as 215.
        return QStringLiteral(
                   "<VisualFormatting><TypeConversion><TargetType>float</TargetType></TypeConversion>"
                   "<ValueTransformation><TransformationFormulae>%1</TransformationFormulae>"
                   "<ReverseFormulae>%2</ReverseFormulae></ValueTransformation><ComplexRepresentation>"
                   "<DecimalFormatting><SimplePotentiation><Exponent>HR_DP</Exponent></SimplePotentiation>"
                   "</DecimalFormatting></ComplexRepresentation><AffixAppend><Suffix> C</Suffix>"
                   "</AffixAppend></VisualFormatting>")
            .arg(Expression("VALUE/10"), Expression("VALUE*10"));
    case 2:
        // For i = 7 the base is HR_P5 and a write also sets HR_P8. The number goes in first
        // because arg replaces the lowest marker left, which leaves %2 and %3 for the two
        // expressions.
        return QStringLiteral("<SpecialDependency><BaseRegister><UniqueIdentifier>HR_P%1</UniqueIdentifier>"
                              "</BaseRegister><AfterWriteRules><ModificationDependency><SetValueList>"
                              "<Statement>%2</Statement><Statement>%3</Statement></SetValueList>"
                              "</ModificationDependency></AfterWriteRules></SpecialDependency>")
            .arg(i >= 2 ? i - 2 : 0)
            .arg(Expression(QStringLiteral("HR_P%1=VALUE").arg(i + 1)), Expression("HR_MODE=0"));
    case 3:
        // Mode 0 gives true and mode 1 false. The third Case carries no Value element, and the
        // default is false.
        return QStringLiteral(
                   "<Constraints><Access><Displayable><Conditional><Switch><Selector>HR_MODE</Selector>"
                   "<Cases><Case><Value>0</Value><Statement>%1</Statement></Case><Case><Value>1"
                   "</Value><Statement>%2</Statement></Case><Case><Statement>%1</Statement></Case>"
                   "</Cases><DefaultCase><Statement>%2</Statement></DefaultCase></Switch></Conditional>"
                   "</Displayable></Access></Constraints>")
            .arg(Expression("true"), Expression("false"));
    default:
        return {};
    }
}

// Describes the registers of one block once; Quantity and BlockSize tell how the block repeats
// from the base address. The template number serves as address and index, so both start at 0 in
// each array.
QString BlockArray(const QString& name, const QString& suffix, int base, int size, int templates,
                   bool externalModule)
{
    QString registers;
    for (int t = 0; t < templates; ++t) {
        // Only the module array gets the display rule, and there for templates 0, 3, 6 and so on.
        const QString parts =
            externalModule && t % 3 == 0
                ? QStringLiteral(
                      "<Constraints><Access><Displayable><Conditional><Switch><Selector>HR_CH0_TYPE"
                      "</Selector><Cases><Case><Statement>%1</Statement></Case></Cases></Switch>"
                      "</Conditional></Displayable></Access></Constraints>")
                      .arg(Expression("true"))
                : QStringLiteral("<Constraints><Access><Writable>%1</Writable></Access></Constraints>")
                      .arg(Expression(QStringLiteral("HR_X_EN=1&VR_N_BLOCK_ON=%1").arg(t)));
        registers += QStringLiteral("<Register>%1%2</Register>")
                         .arg(Information(QStringLiteral("HR_%1_T%2").arg(name).arg(t), t, t), parts);
    }
    // The register text goes in last, so no later arg call searches it for markers.
    return QStringLiteral(
               "<Array><GenericName>%1</GenericName><Suffix>%2</Suffix><Quantity>%3</Quantity>"
               "<BaseAddress>%4</BaseAddress><BlockSize>%5</BlockSize><Registers><PhysicalRegisters>%6"
               "</PhysicalRegisters></Registers></Array>")
        .arg(name, suffix)
        .arg(kBlocks)
        .arg(base)
        .arg(size)
        .arg(registers);
}
} // namespace

QByteArray GenerateDescription(int index, int registerCount)
{
    // For 400 registers this gives 10 channel and 6 module templates, 20 virtual registers and 400
    // - 8 * 16 - 20 = 252 plain ones, 400 in all. Each share is at least 1, so the smallest result
    // is 1 + 16 + 1 = 18 registers, even for a count of 0 or 10.
    const int channelTemplates = std::max(1, registerCount / 40);
    const int moduleTemplates = std::max(1, registerCount / 66);
    const int virtualCount = std::max(1, registerCount / 20);
    const int direct =
        std::max(1, registerCount - kBlocks * (channelTemplates + moduleTemplates) - virtualCount);

    // Ids keep counting while addresses wrap at 4000, so registers 0 and 4000 share address 0.
    // This keeps the plain addresses below the arrays, which begin at 4100.
    QString physical;
    for (int i = 0; i < direct; ++i) {
        physical += QStringLiteral("<Register>%1%2</Register>")
                        .arg(Information(QStringLiteral("HR_P%1").arg(i), i % 4000, i), Parts(i));
    }
    // Each virtual register joins two plain ones, VR_V3 taking HR_P6 and HR_P7. The remainder
    // keeps the ids among those generated; with a single plain register both are HR_P0.
    QString virtuals;
    for (int i = 0; i < virtualCount; ++i) {
        virtuals +=
            QStringLiteral("<Register><VirtualInformation><UniqueIdentifier>VR_V%1</UniqueIdentifier>"
                           "<ExpandedName>Value %1</ExpandedName><StringFormat>IPV4</StringFormat>"
                           "</VirtualInformation><Composition><Concatenation><C>HR_P%2</C><C>HR_P%3</C>"
                           "</Concatenation></Composition></Register>")
                .arg(i)
                .arg((2 * i) % direct)
                .arg((2 * i + 1) % direct);
    }
    // Index 57 gives device identifier 1057 and firmware version 7. The three numbers fill %1 to
    // %3, then one arg call fills %4 to %8 in a single pass without searching the inserted texts.
    // The field ends at the highest plain address: 251 for 252 registers, 3999 from 4000 on. HR_P0
    // and VR_V0 can be named outright because each share is at least 1.
    const QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Device version=\"7\">"
            "<Identification><DeviceIdentifier>%1</DeviceIdentifier><Version>1</Version><FirmwareVersion>%2"
            "</FirmwareVersion><HardwareVersion>1</HardwareVersion></Identification>"
            "<About><ProductName>GEN%1</ProductName><ComercialName>Generated %1</ComercialName></About>"
            "<Protection><DefaultPassword>1234</DefaultPassword></Protection>"
            "<RackDimensions><Rows>4</Rows><Columns>2</Columns></RackDimensions>"
            "<RegisterFields><Field><UniqueIdentifier>MAIN</UniqueIdentifier><StartAddress>0</StartAddress>"
            "<EndAddress>%3</EndAddress></Field></RegisterFields>"
            "<Registers><PhysicalRegisters>%4</PhysicalRegisters><VirtualRegisters>%5</VirtualRegisters>"
            "<ConfigurationRegisters><IdentificationRegisters><DeviceIdentifier>HR_P0</DeviceIdentifier>"
            "</IdentificationRegisters></ConfigurationRegisters></Registers>"
            "<RegisterBlockArrays>%6%7</RegisterBlockArrays>"
            "<Communication><SupportedConfiguration><Serial><BaudRate><B>9600</B><B>19200</B><B>115200</B>"
            "</BaudRate><Parity><P>even</P><P>none</P></Parity></Serial></SupportedConfiguration>"
            "<SupportedProtocols><ModbusRTU><DefaultReadCommand>3</DefaultReadCommand><DefaultWriteCommand>6"
            "</DefaultWriteCommand><AllowsMultipleRead>true</AllowsMultipleRead><AllowsMultipleWrite>true"
            "</AllowsMultipleWrite></ModbusRTU></SupportedProtocols></Communication>"
            "<AfterReadRules><SetValueList><S>%8</S></SetValueList></AfterReadRules></Device>\n")
            .arg(1000 + index)
            .arg(index % 50)
            .arg(std::min(direct, 4000) - 1)
            .arg(physical, virtuals,
                 BlockArray(QStringLiteral("CH"), QStringLiteral("_CH"), 4100, 64, channelTemplates, false),
                 BlockArray(QStringLiteral("MOD"), QStringLiteral("_EXT_MOD_"), 5000, 100, moduleTemplates,
                            true),
                 Expression(QStringLiteral("VR_V0=HR_P0")));
    return text.toUtf8();
}

// A result below count tells that some files failed; a failure does not stop the rest. The folder
// must exist already, since nothing here creates it.
int WriteDescriptions(const QString& folder, int count, int registerCount)
{
    int written = 0;
    for (int i = 0; i < count; ++i) {
        // The index is padded to four digits, so 7 gives device-0007.kdd, and 10000 simply gets
        // longer. An existing file of that name is overwritten.
        QFile file(QDir(folder).filePath(QStringLiteral("device-%1.kdd").arg(i, 4, 10, QLatin1Char('0'))));
        if (file.open(QIODevice::WriteOnly) && file.write(GenerateDescription(i, registerCount)) >= 0) {
            ++written;
        }
    }
    return written;
}
} // namespace DescriptionGenerator
