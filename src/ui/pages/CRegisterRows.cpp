/*
 * Works out how a register's row is set up and what may be typed into it. ChooseRowSettings sets
 * textRegister and valueType, the same two inputs by which FilterValueKey picks its key rules,
 * while FitTypingLimit measures in characters or bytes, the choice TypingCountsBytes answers. The
 * functions that deal with module copies find the slot through the "_EXT_MOD_" marker in the
 * identifier. Nothing is stored here between calls.
 */
#include "ui/pages/CRegisterRows.h"

#include <algorithm>

#include <QtCore/QStringList>

#include "logic/CComposedRegisters.h"
#include "model/Device.h"
#include "model/Register.h"
#include "services/CConfigurationController.h"
#include "session/CModuleRack.h"
#include "session/CSlots.h"

namespace CRegisterRows {
namespace {
const QString kModuleMarker = QStringLiteral("_EXT_MOD_");
// The numbered slot marks: circled digits one to nine (slot 0, the device's own, shows a plain 0).
constexpr char16_t kCircledOne = 0x2460;
} // namespace

TRowSettings ChooseRowSettings(const CRegister& reg, bool hasOptions, bool secret)
{
    TRowSettings settings;
    // Options win over everything else: the other fields keep their defaults, and a secret
    // register with options does not get hideText.
    if (hasOptions) {
        settings.hasOptions = true;
        return settings;
    }
    settings.hideText = secret;
    const auto information = reg.GetInformation();
    const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(&reg);
    const auto virtualInformation = std::dynamic_pointer_cast<VirtualInformation>(information);
    if (virtualRegister != nullptr && virtualInformation) {
        const QString one = QStringLiteral("1");
        settings.textRegister = virtualInformation->GetStringConcatenation() == one;
        if (virtualInformation->GetFormat() == QLatin1String("IPV4")) {
            settings.valueType = kValueIpv4;
        }
        if (virtualInformation->GetFormat() == QLatin1String("URL")) {
            settings.valueType = kValueUrl;
        }
        settings.hideText = secret || virtualInformation->GetHideText() == one;
        settings.file = virtualInformation->GetFile() == one;
        if (settings.file) {
            settings.maxLength = kFileMaxLength;
        } else {
            // A missing component list counts as 0 and gives length 0; 10 components give 20,
            // unless the text buffer is smaller.
            const auto concatenations = virtualRegister->GetComposition().GetConcatenations();
            // Two bytes a component, within the device's text buffer.
            settings.maxLength = std::min(2 * static_cast<int>(concatenations ? concatenations->size() : 0),
                                          CRegistersLogicController::kComposedTextMaxBytes);
        }
    } else if (information->GetStringFormat() == QLatin1String("HOUR")) {
        settings.valueType = kValueHour;
    }
    return settings;
}

bool IsSecretRegister(const QString& uniqueIdentifier, const std::shared_ptr<RegisterInformation>& information)
{
    const auto virtualInformation = std::dynamic_pointer_cast<VirtualInformation>(information);
    if (virtualInformation && virtualInformation->GetHideText() == QLatin1String("1")) {
        return true;
    }
    const DeviceRegisters registers = CConfigurationController::GetCurrentDevice().GetDeviceRegisters();
    for (const QString& secret : {registers.GetProtectionRegisters().GetAutentication(),
                                  registers.GetProtectionRegisters().GetPersonalization(),
                                  registers.GetOpenSessionRegisters().GetUniqueIdentifier()}) {
        // A device may leave these names empty, and an empty one would match every identifier that
        // begins with the module suffix. The suffix is part of the prefix test so that a longer,
        // unrelated name beginning with the same letters is not taken for a module copy.
        if (!secret.isEmpty() &&
            (uniqueIdentifier == secret || uniqueIdentifier.startsWith(secret + CModuleRack::kModuleSuffix))) {
            return true;
        }
    }
    return false;
}

int SlotOfIdentifier(const QString& uniqueIdentifier)
{
    const qsizetype at = uniqueIdentifier.indexOf(kModuleMarker);
    if (at < 0) {
        return -1;
    }
    const qsizetype digitAt = at + kModuleMarker.size();
    // The marker may end the identifier, and at() must not be called with an index equal to the
    // size.
    if (digitAt >= uniqueIdentifier.size() || !uniqueIdentifier.at(digitAt).isDigit()) {
        return -1;
    }
    return uniqueIdentifier.at(digitAt).digitValue();
}

QChar SlotBadge(int slot)
{
    // The circled digits are consecutive characters, so slot 3 gives 0x2460 + 2 = 0x2462.
    return slot >= 1 && slot <= 9 ? QChar(static_cast<char16_t>(kCircledOne + slot - 1)) : QChar(u'0' + slot);
}

QString FavoriteCaption(const QString& translatedName, const QString& uniqueIdentifier)
{
    const qsizetype at = uniqueIdentifier.indexOf(kModuleMarker);
    if (at < 0 || at >= 99) {
        return translatedName;
    }
    const QString modMarker = QStringLiteral("_MOD_");
    // "_MOD_" is the tail of "_EXT_MOD_", so this search cannot fail once the marker was found.
    // For "HR_X_EXT_MOD_2" the text handed to Caption is "2".
    const qsizetype slotAt = uniqueIdentifier.indexOf(modMarker) + modMarker.size();
    return translatedName + QStringLiteral(" (") + CSlots::Caption(uniqueIdentifier.mid(slotAt)) +
           QLatin1Char(')');
}

int OptionIndexOfText(const QString& text)
{
    if (text.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const int index = text.toInt(&ok);
    return ok ? index : -1;
}

bool IsOptionIndexInRange(int index) { return index >= 0 && index <= kLastOptionIndex; }

QString OptionIndexErrorLine(const QString& uniqueIdentifier, const QString& indexText)
{
    return QStringLiteral("Error - Index Value: ") + uniqueIdentifier + QStringLiteral("= ") + indexText;
}

int CaretAfterFill(const QString& text, int caret)
{
    // The comma is tried first, and once it has moved the caret off 0 the point is skipped:
    // "1.234,5" with the caret at 0 gives 5, not 1.
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        if (caret == 0 && text.contains(separator)) {
            caret = static_cast<int>(text.indexOf(separator));
        }
    }
    return caret;
}

QChar FilterValueKey(QChar key, const QString& text, bool textRegister, int valueType, QChar decimalSeparator)
{
    const bool control = key == kCopyKey || key == kPasteKey || key == kBackspaceKey;
    if (valueType == kValueIpv4 && textRegister) {
        // The whole || chain is the condition of the ?:. isDigit() also accepts digits of other
        // scripts, hence the limit of 128. Points are not counted here; only IsIpv4Address checks
        // the shape of the full address.
        return (key.isDigit() && key.unicode() < 128) || key == QLatin1Char('.') || control ? key
                                                                                            : kRefusedKey;
    }
    if (textRegister) {
        if (QStringLiteral("\"?[\\]").contains(key)) {
            return kRefusedKey;
        }
        // A text may hold one comma at most, so a second one is refused.
        if (key == QLatin1Char(',')) {
            return text.contains(QLatin1Char(',')) ? kRefusedKey : key;
        }
        // The one-minus and one-separator rules are a number's: a host or network name holds several
        // points and hyphens ("broker.plant.local", "line-2-north").
        return key;
    } else if (!((key.isDigit() && key.unicode() < 128) || key == QLatin1Char('-') || control ||
                 key == decimalSeparator)) {
        return kRefusedKey;
    }
    // A minus is accepted at any position as long as the text has none; NormaliseMinus is what
    // settles where it may stand.
    if (key == QLatin1Char('-') && text.contains(QLatin1Char('-'))) {
        return kRefusedKey;
    }
    if (key == decimalSeparator && text.contains(decimalSeparator) && valueType != kValueIpv4 &&
        valueType != kValueUrl) {
        return kRefusedKey;
    }
    return key;
}

QChar FilterTimeKey(QChar key) { return key.isDigit() && key.unicode() < 128 ? key : kRefusedKey; }

QString NormaliseMinus(const QString& text)
{
    if (!text.contains(QLatin1Char('-'))) {
        return text;
    }
    // All minuses are removed and one is put back only if the text began with it: "-1-2" becomes
    // "-12", and "12-" becomes "12".
    QString result = text;
    result.remove(QLatin1Char('-'));
    return text.startsWith(QLatin1Char('-')) ? QLatin1Char('-') + result : result;
}

bool TypingCountsBytes(const QString& uniqueIdentifier)
{
    return CRegistersLogicController::GetVirtualFormat(uniqueIdentifier) == QLatin1String("UTF8");
}

QString FitTypingLimit(const QString& inserted, const QString& text, const QString& selected, int limit,
                       bool inBytes)
{
    if (!inBytes) {
        // The selection is about to be replaced, so its length counts as room: limit 8, text 8 and
        // selected 3 leave 3. A text already over the limit makes the room negative, which must
        // not reach left(), because left() returns the whole string for a negative length.
        const qsizetype room = static_cast<qsizetype>(limit) - (text.size() - selected.size());
        return room > 0 ? inserted.left(room) : QString();
    }
    qsizetype room = static_cast<qsizetype>(limit) - (text.toUtf8().size() - selected.toUtf8().size());
    // Whole characters only: a character cut in two would reach the device as a broken byte.
    qsizetype taken = 0;
    // Stops at the first character that does not fit instead of skipping it, so the result is a
    // prefix of the insertion. With room for 5 bytes, "é€a" takes 2 and then 3 bytes and leaves
    // out the "a". Negative room stops at once and gives an empty text.
    while (taken < inserted.size()) {
        // A surrogate pair is one character of 4 UTF-8 bytes; its halves cannot be encoded on
        // their own, so they are measured and taken together.
        const qsizetype length = inserted.at(taken).isHighSurrogate() && taken + 1 < inserted.size() ? 2 : 1;
        const qsizetype bytes = inserted.mid(taken, length).toUtf8().size();
        if (bytes > room) {
            break;
        }
        room -= bytes;
        taken += length;
    }
    return inserted.left(taken);
}

bool IsIpv4Address(const QString& text)
{
    // split() keeps empty parts, so "1..2.3" also has four; its empty part is refused below
    // because toInt() fails on it.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        // toInt() accepts a sign, so "+5" and "-0" would pass the range test; the signs are
        // therefore refused by their text.
        if (!ok || part.isEmpty() || number < 0 || number > 255 || part.startsWith(QLatin1Char('+')) ||
            part.startsWith(QLatin1Char('-'))) {
            return false;
        }
    }
    return true;
}
} // namespace CRegisterRows
