// Dump of what the device reader builds, a line per fact: a register's identity, information,
// constraints, formatting and statements. Compared with a fixture written when the reader was last
// known right, any change shows as a differing line.
#pragma once

#include <algorithm>
#include <memory>
#include <typeinfo>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "model/Register.h"
#include "model/Representations.h"
#include "model/Rules.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "support/TestSupport.h"

namespace ModelDump {
// Turns a device model into a flat list of text lines, one fact per line, and holds that list
// against a stored fixture. Control runs from the device down through its register sets and
// registers to their statements and representations, the depth passed along becoming the
// indentation. Statements and conditional enumerations recurse, so a nested rule shows as an
// indented tree. DumpFolder feeds one dumper with file after file, and ExpectFixtureLines compares
// the gathered lines by position. Changing a label, the order of the calls or the wording of a
// line therefore calls for the fixture to be written again.
class TDumper
{
public:
    // Holds the lines without their newlines, in the order they were added. Nothing here clears
    // it, so a dumper used for several files gathers them all in one list.
    QStringList Lines;

    // Two spaces go in front per level: depth 2 puts four spaces before the text, depth 0 none.
    void Line(int depth, const QString& text) { Lines.append(QString(depth * 2, QLatin1Char(' ')) + text); }

    // Writes one line for the statement itself and calls itself one level deeper for its branches.
    // The label tells which part the statement plays in its parent, such as then, else or a case
    // value.
    void StatementOf(int depth, const QString& label, const std::shared_ptr<Statement>& statement)
    {
        // A missing statement is a fact of its own, told apart from an expression with empty text,
        // and it has to be caught before the fallback below dereferences the pointer.
        if (!statement) {
            Line(depth, label + QStringLiteral(": null"));
            return;
        }
        // The casts are tried in turn and the first that fits decides the form. A cast also
        // accepts derived types, so a statement type derived from one tested here would be dumped
        // as its base unless its own test comes earlier.
        if (const auto expression = std::dynamic_pointer_cast<Expression>(statement)) {
            Line(depth, label + QStringLiteral(": expr '") + expression->GetText() + QLatin1Char('\''));
        } else if (const auto ifStatement = std::dynamic_pointer_cast<IfConditional>(statement)) {
            Line(depth, label + QStringLiteral(": if '") + ifStatement->GetCondition().GetText() +
                            QLatin1Char('\''));
            StatementOf(depth + 1, QStringLiteral("then"), ifStatement->GetThen());
            // An If without an Else still gives a line, "else: null", so an Else gained or lost
            // changes that line.
            StatementOf(depth + 1, QStringLiteral("else"), ifStatement->GetElse());
        } else if (const auto switchStatement = std::dynamic_pointer_cast<SwitchConditional>(statement)) {
            Line(depth, label + QStringLiteral(": switch '") + switchStatement->GetSelector().GetText() +
                            QLatin1Char('\''));
            // The list of cases is dereferenced unchecked, so a switch has to carry a list, even
            // an empty one. Cases come out in list order, which makes a changed order visible.
            for (const auto& oneCase : *switchStatement->GetCases()) {
                // A null entry gets its own line and the loop goes on, so the cases after it are
                // still dumped.
                if (!oneCase) {
                    Line(depth + 1, QStringLiteral("case null"));
                    continue;
                }
                StatementOf(depth + 1, QStringLiteral("case '") + oneCase->GetValue() + QLatin1Char('\''),
                            oneCase->GetStatement());
            }
            StatementOf(depth + 1, QStringLiteral("default"), switchStatement->GetDefault());
        } else if (const auto external = std::dynamic_pointer_cast<ExternalDependency>(statement)) {
            Line(depth, label + QStringLiteral(": external '") + external->GetName() + QStringLiteral("' '") +
                            external->GetRegister() + QLatin1Char('\''));
        } else {
            // The fallback for other statement types names the dynamic type, since typeid looks at
            // the object and not at the pointer. The spelling of name() is up to the compiler, so
            // a fixture with such lines fits the toolchain that wrote it.
            Line(depth, label + QStringLiteral(": ") + QLatin1String(typeid(*statement).name()) +
                            QStringLiteral(" '") + statement->ToString() + QLatin1Char('\''));
        }
    }

    // Writes the value and text pairs of an enumeration in list order. A null list gives a line
    // saying so, while an empty list gives no line at all, which keeps the two apart.
    void Associations(int depth, const SharedList<Association>& list)
    {
        if (!list) {
            Line(depth, QStringLiteral("associations null"));
            return;
        }
        for (const auto& item : *list) {
            // Both texts go in with a single arg call, which replaces the markers in one pass; a
            // value that itself holds "%2" stays as it is.
            Line(depth, QStringLiteral("'%1' = '%2'").arg(item->GetValue(), item->GetRepresentation()));
        }
    }

    // A template, so that the complex and the string representation and the branches of a
    // conditional enumeration can be passed with whatever pointer type their getters return. The
    // form is then chosen from the object's dynamic type.
    template <typename Representation>
    void RepresentationOf(int depth, const QString& label, const std::shared_ptr<Representation>& shown)
    {
        if (!shown) {
            Line(depth, label + QStringLiteral(": null"));
            return;
        }
        // A reference, not a copy: the casts and the typeid below must see the derived object, and
        // a copy would be cut down to the static type.
        const auto& value = *shown;
        if (const auto* enumeration = dynamic_cast<const Enumeration*>(&value)) {
            Line(depth, label + QStringLiteral(": enumeration"));
            Associations(depth + 1, enumeration->GetAssociations());
        } else if (const auto* decimals = dynamic_cast<const DecimalFormatting*>(&value)) {
            Line(depth, label + QStringLiteral(": decimals '") + decimals->GetExponent() + QLatin1Char('\''));
        } else if (const auto* ifEnumeration = dynamic_cast<const EnumerationIfConditional*>(&value)) {
            // The condition is held by pointer here and may be missing; the word null then stands
            // between the quotes and the two branches are still dumped.
            Line(depth, label + QStringLiteral(": enumeration if '") +
                            (ifEnumeration->GetCondition() ? ifEnumeration->GetCondition()->GetText()
                                                           : QStringLiteral("null")) +
                            QLatin1Char('\''));
            RepresentationOf(depth + 1, QStringLiteral("then"), ifEnumeration->GetThen());
            RepresentationOf(depth + 1, QStringLiteral("else"), ifEnumeration->GetElse());
        } else if (const auto* switchEnumeration =
                       dynamic_cast<const EnumerationSwitchConditional*>(&value)) {
            Line(depth, label + QStringLiteral(": enumeration switch '") +
                            switchEnumeration->GetSelector().GetText() + QLatin1Char('\''));
            for (const auto& oneCase : *switchEnumeration->GetCases()) {
                Line(depth + 1, QStringLiteral("case '") + oneCase->GetValue() + QLatin1Char('\''));
                // Two levels deeper than the switch, so the pairs sit beneath their own case line.
                Associations(depth + 2, oneCase->GetStatement().GetItems());
            }
        } else {
            // Other representations are told by type name alone, so a change inside one of them
            // does not show in the dump.
            Line(depth, label + QStringLiteral(": ") + QLatin1String(typeid(value).name()));
        }
    }

    // Dumps one register as a heading line with its facts one level deeper. Some lines appear just
    // for certain registers: the two for virtual information, the write rules and the composition.
    void RegisterOf(int depth, const CRegister& reg)
    {
        const auto info = reg.GetInformation();
        // Each arg call fills the lowest-numbered markers still left: the pair of texts takes %1
        // and %2, then the address %3 and the flag %4. The calls must keep to that order when a
        // field is added.
        Line(depth, QStringLiteral("register '%1' %2 address %3 physical %4")
                        .arg(info->GetUniqueIdentifier(), QLatin1String(typeid(reg).name()))
                        .arg(info->GetAddress())
                        .arg(info->IsPhysical() ? 1 : 0));
        const int in = depth + 1;
        Line(in, QStringLiteral("direct %1 mnemonic '%2' name '%3' description '%4' default '%5'")
                     .arg(info->GetDirectAccess() ? 1 : 0)
                     .arg(info->GetMnemonic(), info->GetExpandedName(), info->GetDescription(),
                          info->GetDefaultValue()));
        Line(in, QStringLiteral("read '%1' write '%2' format '%3' attribute '%4' size %5 always %6")
                     .arg(info->GetReadCommand(), info->GetWriteCommand(), info->GetStringFormat(),
                          info->GetRegisterAttribute())
                     .arg(info->GetSizeConcatenation())
                     .arg(info->GetAlwaysWrites() ? 1 : 0));
        // Signedness is a statement in the model, so it may hang on a condition and is dumped as a
        // tree, not as a flag.
        StatementOf(in, QStringLiteral("signed"), info->GetSigned());
        // The cast gives null for information of another kind, and both lines are then left out. A
        // register that changes kind thus shows as lines gained or lost as well as in its heading.
        if (const auto* virtualInfo = dynamic_cast<const VirtualInformation*>(info.get())) {
            Line(in, QStringLiteral("concatenation '%1' join '%2' file '%3' hide '%4'")
                         .arg(virtualInfo->GetStringConcatenation(), virtualInfo->GetFormat(),
                              virtualInfo->GetFile(), virtualInfo->GetHideText()));
            Line(in, QStringLiteral("cert '%1' '%2' '%3' '%4' '%5'")
                         .arg(virtualInfo->GetCertEnableRegister(), virtualInfo->GetCertNameRegister(),
                              virtualInfo->GetCertSizeRegister(), virtualInfo->GetCertData(),
                              virtualInfo->GetCertMaxSize()));
        }
        const Constraints constraints = reg.GetConstraints();
        StatementOf(in, QStringLiteral("writable"), constraints.GetAccess().GetWritable());
        StatementOf(in, QStringLiteral("displayable"), constraints.GetAccess().GetDisplayable());
        StatementOf(in, QStringLiteral("dynamic"), constraints.GetAccess().GetDynamic());
        // Limits are statements like the access rules, so a limit that depends on another register
        // is dumped with its condition.
        StatementOf(in, QStringLiteral("lower"), constraints.GetRange().GetLowerLimit());
        StatementOf(in, QStringLiteral("upper"), constraints.GetRange().GetUpperLimit());
        const VisualFormatting formatting = reg.GetVisualFormatting();
        Line(in, QStringLiteral("types '%1' -> '%2' affix '%3' '%4'")
                     .arg(formatting.GetTypeConversion().GetSourceType(),
                          formatting.GetTypeConversion().GetTargetType(),
                          formatting.GetAffixAppend().GetPrefix(), formatting.GetAffixAppend().GetSuffix()));
        StatementOf(in, QStringLiteral("transformation"),
                    formatting.GetValueTransformation().GetTransformation());
        StatementOf(in, QStringLiteral("reverse"),
                    formatting.GetValueTransformation().GetReverseTransformation());
        RepresentationOf(in, QStringLiteral("complex"), formatting.GetComplexRepresentation());
        RepresentationOf(in, QStringLiteral("string"), formatting.GetStringRepresentation());
        const SpecialDependency dependency = reg.GetSpecialDependency();
        Line(in, QStringLiteral("base '") + dependency.GetBaseRegister() + QLatin1Char('\''));
        // Of this rule just the type is told. Without a rule there is no line, unlike the
        // statements above, which write null.
        if (const auto before = dependency.GetBeforeWriteRule()) {
            Line(in, QStringLiteral("before write ") + QLatin1String(typeid(*before).name()));
        }
        if (const auto after = dependency.GetAfterWriteRule()) {
            Line(in, QStringLiteral("after write ") + QLatin1String(typeid(*after).name()));
            // A null list and an empty one look alike here: neither adds a line below the rule.
            if (const auto values = after->GetSetValueList()) {
                for (const auto& statement : *values) {
                    StatementOf(in + 1, QStringLiteral("set"), statement);
                }
            }
            if (const auto cleared = after->GetClearCachedList()) {
                for (const auto& clear : *cleared) {
                    // What is to be cleared is either a list of names or a span of addresses:
                    // names A and B give "clear A,B", addresses 10 to 12 give "clear 10..12".
                    if (const auto* list = dynamic_cast<const RegistersList*>(clear.get())) {
                        Line(in + 1, QStringLiteral("clear ") + list->GetRegisters()->join(QLatin1Char(',')));
                    } else if (const auto* interval = dynamic_cast<const AddressInterval*>(clear.get())) {
                        Line(in + 1, QStringLiteral("clear %1..%2")
                                         .arg(interval->GetFirstAddress())
                                         .arg(interval->GetLastAddress()));
                    } else {
                        // A null entry ends up here too, because dynamic_cast on a null pointer
                        // yields null for both types.
                        Line(in + 1, QStringLiteral("clear other"));
                    }
                }
            }
        }
        if (const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(&reg)) {
            QStringList parts;
            // The parts are joined in the order of the composition, so swapping two parts changes
            // the line.
            for (const auto& concatenation : *virtualRegister->GetComposition().GetConcatenations()) {
                parts.append(concatenation->GetRegister());
            }
            Line(in, QStringLiteral("composition ") + parts.join(QLatin1Char(',')));
        }
    }

    // Serves both the device itself and each block array, whose registers come as the same type;
    // the depth alone tells the two apart in the dump.
    void RegistersOf(int depth, const DeviceRegisters& registers)
    {
        Line(depth,
             QStringLiteral("identification '%1' '%2' protection '%3' '%4' %5 %6..%7 session '%8' "
                            "close '%9'")
                 .arg(registers.GetIdentificationRegisters().GetDeviceIdentifierRegister(),
                      registers.GetIdentificationRegisters().GetFirmwareVersionRegister(),
                      registers.GetProtectionRegisters().GetAutentication(),
                      registers.GetProtectionRegisters().GetPersonalization())
                 .arg(registers.GetProtectionRegisters().GetValidatePassword() ? 1 : 0)
                 .arg(registers.GetProtectionRegisters().GetMinimumCharacters())
                 .arg(registers.GetProtectionRegisters().GetMaximumCharacters())
                 .arg(registers.GetOpenSessionRegisters().GetUniqueIdentifier(), registers.GetCloseConfig()));
        // Registers keep the order in which the reader stored them, so a mere reordering counts as
        // a difference.
        for (const auto& reg : *registers.GetRegisters()) {
            RegisterOf(depth, *reg);
        }
    }

    // The name is the caller's, here the file name, and goes into the heading beside the identity
    // the description itself states.
    void DeviceOf(const QString& name, const Device& device)
    {
        const DeviceIdentification identification = device.GetIdentification();
        Line(0,
             QStringLiteral("device %1 id %2 version %3 firmware %4 hardware %5 product '%6' password '%7'")
                 .arg(name)
                 .arg(identification.GetDeviceIdentifier())
                 .arg(identification.GetVersion())
                 .arg(identification.GetFirmwareVersion())
                 .arg(identification.GetHardwareVersion())
                 .arg(device.GetAbout().GetProductName(), device.GetDefaultPassword()));
        RegistersOf(1, device.GetDeviceRegisters());
        // A block array is told by its layout numbers and by the registers it holds itself; the
        // dump does not work out the copies for its blocks.
        for (const auto& array : *device.GetRegisterBlockArrays().GetBlockArrays()) {
            Line(1, QStringLiteral("block array '%1' '%2' %3 from %4 by %5")
                        .arg(array->GetGenericName(), array->GetSuffix())
                        .arg(array->GetQuantity())
                        .arg(array->GetBaseAddress())
                        .arg(array->GetBlockSize()));
            RegistersOf(2, array->GetRegisters());
        }
        if (const auto afterRead = device.GetAfterReadRule().GetSetValueList()) {
            for (const auto& statement : *afterRead) {
                StatementOf(1, QStringLiteral("after read"), statement);
            }
        }
    }
};

// Every description file of the folder, read one by one (in name order) and dumped.
inline void DumpFolder(TDumper& dumper, const QString& folder)
{
    // Sorting by name fixes the order, which the line-by-line comparison depends on. The name
    // filters ignore case, as QDir does unless told otherwise.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.kdd"), QStringLiteral("*KDD*.json")},
                                                      QDir::Files, QDir::Name)) {
        // A fresh device for each file, so nothing read from one description can appear in the
        // dump of the next.
        Device device;
        QString error;
        QStringList warnings;
        const int result = CDeviceDescriptionController::ReadDeviceDescriptionFile(
            QDir(folder).filePath(name), device, &error, &warnings);
        // Written before the result is looked at, so a file that cannot be read still leaves its
        // line, with its warnings, and a change in its error text is noticed.
        dumper.Line(0, QStringLiteral("file %1 result %2 error '%3'").arg(name).arg(result).arg(error));
        for (const QString& warning : warnings) {
            dumper.Line(1, QStringLiteral("warning ") + warning);
        }
        // After a failed read the device may be filled in part or not at all, so its content is
        // left out of the dump.
        if (result == CDeviceDescriptionController::kReadOk) {
            dumper.DeviceOf(name, device);
        }
    }
}

/// Holds current against the fixture's lines (at most 20 differences told); with the environment
/// variable rewriteVariable set to a path, writes current there instead and skips.
inline void ExpectFixtureLines(const QStringList& current, const QString& fixturePath,
                               const char* rewriteVariable, qsizetype minimumLines)
{
    // An unset variable and one set to nothing both come back empty, and both lead to the
    // comparison.
    const QByteArray rewrite = qgetenv(rewriteVariable);
    if (!rewrite.isEmpty()) {
        QFile out(QString::fromLocal8Bit(rewrite));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The newline at the end closes the last line; reading the fixture back takes account of
        // it below.
        out.write(current.join(QLatin1Char('\n')).toUtf8() + '\n');
        // Skipping, like a failed ASSERT, returns from this function alone. Code of the calling
        // test that follows the call still runs.
        GTEST_SKIP() << "dump written to " << rewrite.constData();
    }
    QFile fixture(TestSupport::FixturePath(fixturePath));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
    QStringList expected = QString::fromUtf8(fixture.readAll()).split(QLatin1Char('\n'));
    // Text ending in a newline splits into one entry too many: "a", newline, "b", newline gives a,
    // b and an empty string, which is dropped here.
    if (!expected.isEmpty() && expected.last().isEmpty()) {
        expected.removeLast();
    }
    // Without a lower bound an emptied fixture would agree with a dump that found no files.
    ASSERT_GE(expected.size(), minimumLines);
    int differing = 0;
    for (qsizetype i = 0; i < std::max(expected.size(), current.size()) && differing < 20; ++i) {
        const QString want = i < expected.size() ? expected.at(i) : QStringLiteral("<end>");
        const QString got = i < current.size() ? current.at(i) : QStringLiteral("<end>");
        if (want != got) {
            ++differing;
            ADD_FAILURE() << "line " << (i + 1) << "\n  fixture: " << want.toStdString()
                          << "\n  built:   " << got.toStdString();
        }
    }
    // Tells of a difference in length even when the cap stopped the loop before the end of the
    // shorter list.
    EXPECT_EQ(expected.size(), current.size());
}
} // namespace ModelDump
