/*
 * Turns the devsim arguments into lines, each with its devices, and one fault plan shared by them.
 * Parse walks the argument list once: Step handles one option and takes its value by moving the
 * shared index on, then Finish checks what can be judged only when the whole list is known and
 * works out the fault's delay. Device options may come before or after the option that names the
 * device's source, and devices named before the first line wait until that line appears. The first
 * error stops the parse and leaves the caller's result untouched. Usage and DescribeFault supply
 * the texts for the user.
 */
#include "DevsimCommandLine.h"

#include <QtCore/QSet>

namespace DevsimCommandLine {
namespace {
// Modbus gives single slaves the addresses 1 to 247; 0 is the broadcast address, which no slave
// answers, so a device can't be given it.
constexpr int kFirstAddress = 1;
constexpr int kLastAddress = 247;
// Usage spells this number out in its text, as it does the busy code and the chatter gap, so a
// change here needs the same change there.
constexpr int kDefaultTimeoutMs = 1000;
constexpr double kMaxLateFactor = 100.0;
constexpr int kMaxExtraMs = 60000;
constexpr int kDefaultRefusal = 3; // illegal data value
constexpr int kBusy = 6;           // server device busy
constexpr int kLastExceptionCode = 11;

/// ADDR, ADDR-ADDR, either with :CODE.
std::optional<SimRefusal> ParseRefusal(const QString& text)
{
    // Starts with the struct's own exception code, which stays when the text has no colon.
    // "22-24:2" splits at the colon into code 2 and range "22-24", then at the dash into first 22
    // and last 24.
    SimRefusal refusal;
    QString range = text;
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        refusal.exceptionCode = text.mid(colon + 1).toInt(&ok);
        if (!ok || refusal.exceptionCode < 1 || refusal.exceptionCode > kLastExceptionCode) {
            return std::nullopt;
        }
        range = text.left(colon);
    }
    const qsizetype dash = range.indexOf(u'-');
    bool firstOk = false;
    bool lastOk = false;
    // Without a dash the whole range is one address and last equals first, so "22" covers just 22.
    // A missing number, as in "22-" or "-24", fails the conversion and refuses the text.
    const uint first = range.left(dash < 0 ? range.size() : dash).toUInt(&firstOk);
    const uint last = dash < 0 ? first : range.mid(dash + 1).toUInt(&lastOk);
    // The limits are checked while the numbers are still wide: after the cast to 16 bits 65536
    // would pass as address 0. A reversed range such as "24-22" is refused, not swapped.
    if (!firstOk || (dash >= 0 && !lastOk) || first > 0xFFFF || last > 0xFFFF || last < first) {
        return std::nullopt;
    }
    refusal.first = static_cast<uint16_t>(first);
    refusal.last = static_cast<uint16_t>(last);
    return refusal;
}

// Two dashes make an option, so a value like "-5" still counts as a value and gets the message of
// its own option's range check.
bool IsOption(const QString& text) { return text.startsWith(QLatin1String("--")); }

// Holds the state of one parse. It is filled as an aggregate from the argument list alone, so that
// reference has to stay the first member, and the list must outlive the parser.
struct TParser
{
    const QStringList& arguments;
    int index = 0;
    QString error;
    QList<TDevsimDevice> pending; // devices named before the first line
    TDevsimCommandLine result;
    bool currentIsImplicit = false; // made by --address/--password alone, waits for its source
    QString faultOption;            // the fault option given, for the message of a second one
    // The fault's numbers wait here until Finish, because --timeout may follow --late and the
    // delay needs both.
    double lateFactor = 0.0;
    int chatterMs = 0;
    int extraMs = 0;
    int timeoutMs = kDefaultTimeoutMs;

    // Returns false so that a caller can store the message and leave in a single return statement.
    bool Fail(const QString& message)
    {
        error = message;
        return false;
    }

    // Where device options currently apply: the waiting list until a line exists, then the newest
    // line. The reference is good only until the next line is added.
    QList<TDevsimDevice>& Devices() { return result.lines.isEmpty() ? pending : result.lines.last().devices; }

    /// The value after an option that needs one.
    bool Value(const QString& option, QString* value)
    {
        // An option in the value's place counts as a missing value: "--late --lost" reports that
        // --late needs one instead of reading "--lost" as a factor. The index moves only on
        // success, and then rests on the value, so the loop in Parse steps past it.
        if (index + 1 >= arguments.size() || IsOption(arguments.at(index + 1))) {
            return Fail(QStringLiteral("%1 needs a value").arg(option));
        }
        *value = arguments.at(++index);
        return true;
    }

    TDevsimDevice& Current()
    {
        // Options that describe a device change the newest one of the line. When there is none
        // yet, an empty device is made and marked, so that a source option coming later fills it
        // in instead of adding a second.
        QList<TDevsimDevice>& devices = Devices();
        if (devices.isEmpty()) {
            devices.append(TDevsimDevice());
            currentIsImplicit = true;
        }
        return devices.last();
    }

    /// A new device for a source option, or the one --address/--password made before it.
    TDevsimDevice& NewDevice()
    {
        // With "--address 5 --description A" the device made for the address gets the description,
        // giving one device. Once the line has a device with a source, a further --address still
        // changes that one: in "--description A --address 2 --description B" the 2 belongs to A.
        if (currentIsImplicit && !Devices().isEmpty()) {
            currentIsImplicit = false;
            return Devices().last();
        }
        Devices().append(TDevsimDevice());
        currentIsImplicit = false;
        return Devices().last();
    }

    bool Line(SimLink::Medium medium, bool takesPort)
    {
        TDevsimLine line;
        line.medium = medium;
        // The port is optional, so the next argument is taken only when it isn't an option. A
        // pseudo-terminal takes none, and a number after --pty ends up as an unknown argument.
        if (takesPort && index + 1 < arguments.size() && !IsOption(arguments.at(index + 1))) {
            bool ok = false;
            const uint port = arguments.at(++index).toUInt(&ok);
            // Checked before the cast to 16 bits, which would turn 70000 into port 4464.
            if (!ok || port > 0xFFFF) {
                return Fail(QStringLiteral("bad TCP port %1").arg(arguments.at(index)));
            }
            line.port = static_cast<uint16_t>(port);
        }
        // The first line takes over the waiting devices, and the mark stays set, so a source named
        // after the line can still complete a device begun before it. A later line starts without
        // devices; clearing the mark there keeps its first source from being tied to a device of
        // the line before.
        if (result.lines.isEmpty()) {
            line.devices = pending;
            pending.clear();
        } else {
            currentIsImplicit = false;
        }
        result.lines.append(line);
        return true;
    }

    bool Fault(const QString& option)
    {
        // The plan holds a single kind, so a second fault option is refused, even the same one
        // given twice.
        if (!faultOption.isEmpty()) {
            return Fail(QStringLiteral("%1 and %2: give one fault at a time").arg(faultOption, option));
        }
        faultOption = option;
        QString value;
        bool ok = true;
        if (option == QLatin1String("--lost")) {
            result.fault.kind = SimFault::NoReply;
        } else if (option == QLatin1String("--busy")) {
            result.fault.kind = SimFault::Exception;
            result.fault.exceptionCode = kBusy;
        } else if (option == QLatin1String("--cut")) {
            result.fault.kind = SimFault::ShortFrame;
        } else if (option == QLatin1String("--extra")) {
            if (!Value(option, &value)) {
                return false;
            }
            extraMs = value.toInt(&ok);
            if (!ok || extraMs < 0 || extraMs > kMaxExtraMs) {
                return Fail(QStringLiteral("--extra takes milliseconds from 0 to %1, not %2")
                                .arg(kMaxExtraMs)
                                .arg(value));
            }
            result.fault.kind = SimFault::ExtraFrame;
        } else if (option == QLatin1String("--late")) {
            if (!Value(option, &value)) {
                return false;
            }
            lateFactor = value.toDouble(&ok);
            if (!ok || lateFactor <= 0.0 || lateFactor > kMaxLateFactor) {
                return Fail(
                    QStringLiteral("--late takes a factor of the time-out, e.g. 1.9, not %1").arg(value));
            }
            result.fault.kind = SimFault::LateReply;
        } else {
            // The last branch handles --chatter without testing for it, since Step passes on just
            // the six fault options. A new fault option needs its own branch above this as well as
            // an entry in Step's condition, or it would be read as chatter.
            if (!Value(option, &value)) {
                return false;
            }
            chatterMs = value.toInt(&ok);
            // The shortest time is one gap between junk bytes.
            if (!ok || chatterMs < kChatterGapMs) {
                return Fail(QStringLiteral("--chatter takes milliseconds from %1, not %2")
                                .arg(kChatterGapMs)
                                .arg(value));
            }
            result.fault.kind = SimFault::Chatter;
        }
        return true;
    }

    bool Step()
    {
        // Refers to the list's element, not to the index, so it still names the option after Value
        // has moved on to the value.
        const QString& option = arguments.at(index);
        QString value;
        if (option == QLatin1String("--tcp")) {
            return Line(SimLink::Medium::ModbusTcp, true);
        }
        if (option == QLatin1String("--rtu-tcp")) {
            return Line(SimLink::Medium::RtuOverTcp, true);
        }
        if (option == QLatin1String("--pty")) {
            return Line(SimLink::Medium::Pty, false);
        }
        if (option == QLatin1String("--print-writes")) {
            result.printWrites = true;
            return true;
        }
        if (option == QLatin1String("--late") || option == QLatin1String("--lost") ||
            option == QLatin1String("--chatter") || option == QLatin1String("--cut") ||
            option == QLatin1String("--extra") || option == QLatin1String("--busy")) {
            return Fault(option);
        }
        if (option == QLatin1String("--refuse-write") || option == QLatin1String("--refuse-read")) {
            if (!Value(option, &value)) {
                return false;
            }
            const std::optional<SimRefusal> refusal = ParseRefusal(value);
            if (!refusal) {
                return Fail(QStringLiteral("%1 takes ADDR, ADDR-ADDR or either with :CODE (an exception from 1 "
                                           "to %2), e.g. 22-24:2, not %3")
                                .arg(option)
                                .arg(kLastExceptionCode)
                                .arg(value));
            }
            // Taken only after the value was understood. The option may be repeated: each range is
            // appended to the device's list for writes or for reads.
            TDevsimDevice& device = Current();
            (option == QLatin1String("--refuse-write") ? device.refusedWrites : device.refusedReads)
                .append(*refusal);
            return true;
        }
        if (option == QLatin1String("--timeout") || option == QLatin1String("--faulty")) {
            if (!Value(option, &value)) {
                return false;
            }
            bool ok = false;
            const int number = value.toInt(&ok);
            // Zero is refused for both options. For --faulty this also lets Finish tell a given
            // count, which is above 0, from the default -1 that stands for all replies.
            if (!ok || number < 1) {
                return Fail(QStringLiteral("%1 takes a whole number from 1, not %2").arg(option, value));
            }
            (option == QLatin1String("--timeout") ? timeoutMs : result.fault.replies) = number;
            return true;
        }
        if (option == QLatin1String("--description") || option == QLatin1String("--registers")) {
            if (!Value(option, &value)) {
                return false;
            }
            // Each source option begins a device unless a marked one is waiting, so --description
            // followed by --registers gives two devices, not one with two sources.
            TDevsimDevice& device = NewDevice();
            (option == QLatin1String("--description") ? device.descriptionPath : device.registersPath) =
                value;
            return true;
        }
        if (option == QLatin1String("--address") || option == QLatin1String("--slave")) {
            if (!Value(option, &value)) {
                return false;
            }
            bool ok = false;
            const int address = value.toInt(&ok);
            if (!ok || address < kFirstAddress || address > kLastAddress) {
                return Fail(QStringLiteral("address %1 is not from %2 to %3")
                                .arg(value)
                                .arg(kFirstAddress)
                                .arg(kLastAddress));
            }
            Current().address = address;
            return true;
        }
        if (option == QLatin1String("--password")) {
            if (!Value(option, &value)) {
                return false;
            }
            bool ok = false;
            const uint password = value.toUInt(&ok);
            if (!ok || password > 0xFFFF) {
                return Fail(QStringLiteral("password %1 is not a number from 0 to 65535").arg(value));
            }
            Current().password = static_cast<uint16_t>(password);
            return true;
        }
        if (option == QLatin1String("--module")) {
            if (!Value(option, &value)) {
                return false;
            }
            const qsizetype equals = value.indexOf(u'=');
            bool ok = false;
            // "1=KM4AI" has its equals sign at 1, giving slot 1 and module "KM4AI". Without an
            // equals sign, or with nothing before it, no conversion runs and ok stays false; "1="
            // is refused because nothing follows the sign.
            const int slot = equals > 0 ? value.left(equals).toInt(&ok) : 0;
            if (!ok || equals + 1 >= value.size()) {
                return Fail(QStringLiteral("--module takes SLOT=MODULE, e.g. 1=KM4AI, not %1").arg(value));
            }
            TDevsimDevice& device = Current();
            // A device with a register file can be refused at once. A marked device may still get
            // its description from a later option, so it passes here and Finish checks it again.
            if (device.descriptionPath.isEmpty() && !currentIsImplicit) {
                return Fail(
                    QStringLiteral("--module %1 belongs to a device given by --description").arg(value));
            }
            device.modules.append({slot, value.mid(equals + 1)});
            return true;
        }
        if (option == QLatin1String("--takes-address")) {
            if (!Value(option, &value)) {
                return false;
            }
            if (value == QLatin1String("at-once")) {
                Current().addressTaking = SimAddressTaking::AtOnce;
            } else if (value == QLatin1String("at-session-end")) {
                Current().addressTaking = SimAddressTaking::AtSessionEnd;
            } else {
                return Fail(
                    QStringLiteral("--takes-address is at-once or at-session-end, not %1").arg(value));
            }
            return true;
        }
        if (option == QLatin1String("--seed")) {
            if (!Value(option, &value)) {
                return false;
            }
            const qsizetype equals = value.indexOf(u'=');
            // Splits at the first equals sign, so the text may contain more of them: "A=b=c" seeds
            // A with "b=c". The name must not be empty, but the value may be, unlike the module of
            // --module.
            if (equals <= 0) {
                return Fail(
                    QStringLiteral("--seed takes NAME=VALUE, e.g. IP=192.168.1.10, not %1").arg(value));
            }
            TDevsimDevice& device = Current();
            if (device.descriptionPath.isEmpty() && !currentIsImplicit) {
                return Fail(
                    QStringLiteral("--seed %1 belongs to a device given by --description").arg(value));
            }
            device.seeds.append({value.left(equals), value.mid(equals + 1)});
            return true;
        }
        return Fail(QStringLiteral("unknown argument %1").arg(option));
    }

    bool Finish()
    {
        // Reached also with no arguments at all, and with devices that were named but never got a
        // line to sit on.
        if (result.lines.isEmpty()) {
            return Fail(QStringLiteral("name at least one line: --tcp, --rtu-tcp or --pty"));
        }
        if (result.fault.kind == SimFault::None && result.fault.replies > 0) {
            return Fail(
                QStringLiteral("--faulty counts the replies of a fault: add --late, --lost, --chatter, --cut, "
                               "--extra or --busy"));
        }
        // Only now is the order of the options no longer important. A factor of 1.9 and a time-out
        // of 500 give 950 ms, whichever came first; the other kinds keep the delay of 0.
        if (result.fault.kind == SimFault::LateReply) {
            result.fault.delayMs = qRound(lateFactor * timeoutMs);
        } else if (result.fault.kind == SimFault::Chatter) {
            result.fault.delayMs = chatterMs;
        } else if (result.fault.kind == SimFault::ExtraFrame) {
            result.fault.delayMs = extraMs;
        }
        for (TDevsimLine& line : result.lines) {
            // A line named without a device gets one with default settings, so that "--tcp" alone
            // is a complete command line. That is why the loop needs the line by non-const
            // reference.
            if (line.devices.isEmpty()) {
                line.devices.append(TDevsimDevice());
            }
            // A new set for each line: devices on separate lines may share an address, while two
            // on one line would both answer the same request. Two devices left at the default
            // address collide too.
            QSet<int> addresses;
            for (const TDevsimDevice& device : std::as_const(line.devices)) {
                // Catches a device that was begun by --module or --seed and then got no source, or
                // got a register file, after Step had let it pass.
                if (!device.modules.isEmpty() && device.descriptionPath.isEmpty()) {
                    return Fail(QStringLiteral("--module belongs to a device given by --description"));
                }
                if (!device.seeds.isEmpty() && device.descriptionPath.isEmpty()) {
                    return Fail(QStringLiteral("--seed belongs to a device given by --description"));
                }
                if (addresses.contains(device.address)) {
                    return Fail(
                        QStringLiteral("two devices at address %1 on one line; give each its own --address")
                            .arg(device.address));
                }
                addresses.insert(device.address);
            }
        }
        return true;
    }
};
} // namespace

// The ranges, defaults and option names are written out by hand here; Step and Fault don't read
// them from this text, so both places have to change together.
QString Usage()
{
    return QStringLiteral(
        "usage: devsim [LINE | DEVICE]...\n"
        "  LINE:   --tcp [port] | --rtu-tcp [port] | --pty\n"
        "          opens a line (Modbus TCP, RTU over TCP, or RTU on a pseudo-terminal); port 0 or none\n"
        "          picks a free one\n"
        "  DEVICE: --description FILE | --registers FILE.ini\n"
        "          [--address N] [--password N] [--module SLOT=FILE|NAME]... [--seed NAME=VALUE]...\n"
        "          [--takes-address at-once|at-session-end]\n"
        "          [--refuse-write ADDR[-ADDR][:CODE]]... [--refuse-read ADDR[-ADDR][:CODE]]...\n"
        "          a device on the line named before it (or on the first line); --slave is --address;\n"
        "          --seed gives the register of that mnemonic or identifier a number, or a composed\n"
        "          text register its text (IP=192.168.1.20, BRKR=mqtt.example.net); --takes-address\n"
        "          makes a bus address written into its address register the one it answers at, from\n"
        "          the next request or from the end of its configuration session (without it the\n"
        "          device keeps the address it was given); --refuse-write: a write touching one of\n"
        "          these addresses is answered with exception CODE (3 when not given; 2 illegal\n"
        "          address, 4 device failure, 6 busy) and stores nothing; --refuse-read: so is a\n"
        "          register read whose range touches one\n"
        "  --print-writes\n"
        "          prints each write a device takes: function, unit, the module and slot it reached,\n"
        "          address, values and whether its configuration session was open\n"
        "  FAULT:  --late FACTOR | --lost | --chatter MS | --cut | --extra MS | --busy\n"
        "          [--timeout MS] [--faulty N]\n"
        "          every device misbehaves: --late answers FACTOR time-outs late (1.9 with --timeout\n"
        "          500 is 950 ms; requests are answered one after another, so a late reply holds up\n"
        "          the next); --lost gives no reply; --chatter gives no reply but puts a junk byte on\n"
        "          the line every 10 ms for MS; --cut leaves the last three bytes of a reply out;\n"
        "          --extra sends each reply once more, MS after the first (the next request is\n"
        "          answered only after it); --busy answers with exception 6 (device busy);\n"
        "          --timeout is the reply time-out set in the program\n"
        "          (1000 when not given); --faulty N: only the next N replies, else every reply\n"
        "example: devsim --description data/descriptors/KC480.kdd --tcp 5020\n"
        "         devsim --pty --description A.kdd --address 1 --description B.kdd --address 2\n"
        "         devsim --pty --description data/descriptors/KC480.kdd --late 2 --timeout 500\n");
}

// Expects a plan that Finish has completed, since the delay is filled in there. A late fault of
// 950 ms for 3 replies reads "fault: the next 3 replies 950 ms late".
QString DescribeFault(const SimFaultPlan& fault)
{
    const QString which = fault.replies > 0 ? QStringLiteral("the next %1 replies").arg(fault.replies)
                                            : QStringLiteral("every reply");
    switch (fault.kind) {
    case SimFault::LateReply:
        return QStringLiteral("fault: %1 %2 ms late").arg(which).arg(fault.delayMs);
    case SimFault::NoReply:
        return QStringLiteral("fault: %1 lost").arg(which);
    case SimFault::Chatter:
        return QStringLiteral("fault: %1 lost, the line chattering for %2 ms instead")
            .arg(which)
            .arg(fault.delayMs);
    case SimFault::ShortFrame:
        return QStringLiteral("fault: %1 cut short by three bytes").arg(which);
    case SimFault::ExtraFrame:
        return QStringLiteral("fault: %1 sent once more, %2 ms after the first")
            .arg(which)
            .arg(fault.delayMs);
    case SimFault::Exception:
        return QStringLiteral("fault: %1 exception %2").arg(which).arg(fault.exceptionCode);
    // No fault gives an empty text, and so do the kinds that no command line option sets, such as
    // a bad CRC. A kind that gets an option needs a case here to be announced.
    default:
        return {};
    }
}

// The result pointer must not be null, but the error pointer may be when the caller doesn't want
// the message.
bool Parse(const QStringList& arguments, TDevsimCommandLine* commandLine, QString* error)
{
    TParser parser{arguments};
    // The loop moves on by one argument; values and ports were already consumed inside Step, which
    // leaves the index on the last argument it used.
    for (; parser.index < arguments.size(); ++parser.index) {
        if (!parser.Step()) {
            if (error != nullptr) {
                *error = parser.error;
            }
            return false;
        }
    }
    // Runs after the last argument, because its checks and the delay depend on options that may
    // stand anywhere in the list.
    if (!parser.Finish()) {
        if (error != nullptr) {
            *error = parser.error;
        }
        return false;
    }
    *commandLine = parser.result;
    return true;
}
} // namespace DevsimCommandLine
