// The program devsim: its command line, several devices on one line and several TCP ports, a
// description that does not load, and the program itself serving a description on a pseudo-terminal.

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include "DevsimCommandLine.h"
#include "DevsimServer.h"
#include "ServedDescription.h"
#include "support/TestSupport.h"

namespace CC = CCommunicationController;
using namespace ServedDescription;

namespace {
struct TParseCase
{
    const char* name;
    // Split at each single space before parsing, so an argument cannot contain one, and two in a
    // row would give an empty argument.
    const char* arguments;
    const char* expected; // one text per line "medium:port[address=source]..."; or the error's start
    bool ok;
};

void PrintTo(const TParseCase& row, std::ostream* out) { *out << row.arguments; }

// Writes a device as the part after its address in an expected text: the description or else the
// register file, then password, modules, seeds, refused writes, refused reads and address taking,
// in that fixed order whatever the order of the arguments. A device with no file gives an empty
// text, hence [1=].
QString Source(const TDevsimDevice& device)
{
    QString text = device.descriptionPath.isEmpty() ? device.registersPath : device.descriptionPath;
    // The password is optional: without one nothing is added, which differs from a password of 0,
    // shown as pw0.
    if (device.password) {
        text += QStringLiteral(" pw%1").arg(*device.password);
    }
    for (const auto& [slot, module] : device.modules) {
        text += QStringLiteral(" %1=%2").arg(slot).arg(module);
    }
    for (const auto& [name, value] : device.seeds) {
        // Name and value go into one arg call, so a %2 inside the name would not be replaced by
        // the value.
        text += QStringLiteral(" %1:%2").arg(name, value);
    }
    for (const SimRefusal& refusal : device.refusedWrites) {
        // A single address is held as a range of one: --refuse-write 22 gives w22-22:3, where 3 is
        // the code when none is given.
        text += QStringLiteral(" w%1-%2:%3").arg(refusal.first).arg(refusal.last).arg(refusal.exceptionCode);
    }
    for (const SimRefusal& refusal : device.refusedReads) {
        text += QStringLiteral(" r%1-%2:%3").arg(refusal.first).arg(refusal.last).arg(refusal.exceptionCode);
    }
    if (device.addressTaking) {
        text += *device.addressTaking == SimAddressTaking::AtOnce ? QStringLiteral(" moves") : QStringLiteral(" moves-at-end");
    }
    return text;
}

// Turns a parsed command line into one comparable text: a part for each line with its devices in
// brackets, then the fault if there is one, joined by spaces. The fault stands apart because the
// command line holds one plan, not one for each device. Two ports with one description each give
// tcp:5020[1=a.kdd] tcp:5021[1=b.kdd].
QString Summary(const TDevsimCommandLine& commandLine)
{
    QStringList lines;
    for (const TDevsimLine& line : commandLine.lines) {
        // A pseudo-terminal has no port to show; port 0 stands for a --tcp or --rtu-tcp without a
        // number.
        QString text = line.medium == SimLink::Medium::Pty ? QStringLiteral("pty")
                       : line.medium == SimLink::Medium::ModbusTcp
                           ? QStringLiteral("tcp:%1").arg(line.port)
                           : QStringLiteral("rtu-tcp:%1").arg(line.port);
        for (const TDevsimDevice& device : line.devices) {
            text += QStringLiteral("[%1=%2]").arg(device.address).arg(Source(device));
        }
        lines.append(text);
    }
    const SimFaultPlan& fault = commandLine.fault;
    if (fault.kind != SimFault::None) {
        // The last branch shows every remaining kind as chatter, so a new SimFault value needs its
        // own case here, or its rows would carry the wrong word.
        const char* kind = fault.kind == SimFault::LateReply    ? "late"
                           : fault.kind == SimFault::NoReply    ? "lost"
                           : fault.kind == SimFault::ShortFrame ? "cut"
                           : fault.kind == SimFault::ExtraFrame ? "extra"
                           : fault.kind == SimFault::Exception  ? "exception"
                                                                : "chatter";
        // --late 1.9 --timeout 500 gives late:950ms:-1: the delay is the factor times the
        // time-out, and -1 appears when --faulty sets no number of replies.
        lines.append(QStringLiteral("%1:%2ms:%3").arg(QLatin1String(kind)).arg(fault.delayMs).arg(fault.replies));
        if (fault.kind == SimFault::Exception) {
            lines.last() += QStringLiteral(":code%1").arg(fault.exceptionCode);
        }
    }
    return lines.join(u' ');
}

// Device options go with the line's latest device, and a description ahead of the first line goes
// to that line. A second --description on a line begins a second device, while --address may stand
// before or after its source; without it the address is 1, so two such devices on one line clash.
// A seed is split at its first equals sign: BRKR=mqtt.example.net=1 keeps mqtt.example.net=1 as
// the value. The time-out is 1000 ms unless given, so --late 2.5 alone gives 2500.
const TParseCase kParseCases[] = {
    {"DescriptionBeforeLine", "--description a.kdd --tcp 5020", "tcp:5020[1=a.kdd]", true},
    {"TwoPorts", "--description a.kdd --tcp 5020 --tcp 5021 --description b.kdd",
     "tcp:5020[1=a.kdd] tcp:5021[1=b.kdd]", true},
    {"TwoAddressesOnAPty", "--pty --description a.kdd --address 1 --description b.kdd --address 2",
     "pty[1=a.kdd][2=b.kdd]", true},
    {"AddressBeforeItsSource", "--rtu-tcp --address 7 --registers r.ini", "rtu-tcp:0[7=r.ini]", true},
    {"OlderRegisterListForm", "--tcp 502 --registers r.ini --slave 3", "tcp:502[3=r.ini]", true},
    {"EmptyLine", "--tcp", "tcp:0[1=]", true},
    {"ModulesAndPassword", "--tcp --description r.kdd --module 1=KM4AI --module 3=m.kdd --password 1234",
     "tcp:0[1=r.kdd pw1234 1=KM4AI 3=m.kdd]", true},
    {"Seeds", "--tcp --description g.kdd --seed IP=10.0.0.5 --seed BRKR=mqtt.example.net=1",
     "tcp:0[1=g.kdd IP:10.0.0.5 BRKR:mqtt.example.net=1]", true},
    {"AddressTakenAtOnce", "--tcp --description a.kdd --takes-address at-once", "tcp:0[1=a.kdd moves]", true},
    {"AddressTakenAtTheEnd", "--pty --description a.kdd --address 3 --takes-address at-session-end",
     "pty[3=a.kdd moves-at-end]", true},
    {"AddressTakenSometime", "--tcp --description a.kdd --takes-address later",
     "--takes-address is at-once or at-session-end", false},
    {"SeedWithoutName", "--tcp --description g.kdd --seed =5", "--seed takes NAME=VALUE", false},
    {"SeedOnARegisterList", "--tcp --registers r.ini --seed IP=1.2.3.4", "--seed IP=1.2.3.4 belongs to",
     false},
    {"NoLine", "--description a.kdd", "name at least one line", false},
    {"SameAddressTwice", "--pty --description a.kdd --description b.kdd", "two devices at address 1", false},
    {"AddressTooHigh", "--tcp --description a.kdd --address 248", "address 248 is not from 1 to 247", false},
    {"BadPort", "--tcp 70000", "bad TCP port 70000", false},
    {"DescriptionWithoutFile", "--tcp --description", "--description needs a value", false},
    {"ModuleWithoutSlot", "--tcp --description r.kdd --module KM4AI", "--module takes SLOT=MODULE", false},
    {"ModuleOnARegisterList", "--tcp --registers r.ini --module 1=KM4AI", "--module 1=KM4AI belongs to",
     false},
    {"UnknownArgument", "--tcp --colour", "unknown argument --colour", false},
    {"LateByAFactorOfTheTimeout", "--pty --late 1.9 --timeout 500", "pty[1=] late:950ms:-1", true},
    {"LateOfTheDefaultTimeout", "--late 2.5 --tcp", "tcp:0[1=] late:2500ms:-1", true},
    {"TwoLostReplies", "--rtu-tcp --lost --faulty 2", "rtu-tcp:0[1=] lost:0ms:2", true},
    {"Chatter", "--pty --chatter 15000", "pty[1=] chatter:15000ms:-1", true},
    {"CutReplies", "--rtu-tcp --cut --faulty 3", "rtu-tcp:0[1=] cut:0ms:3", true},
    {"RepeatedReplies", "--rtu-tcp --extra 40", "rtu-tcp:0[1=] extra:40ms:-1", true},
    {"RepeatedAtOnce", "--pty --extra 0", "pty[1=] extra:0ms:-1", true},
    {"RepeatedWithoutDelay", "--pty --extra", "--extra needs a value", false},
    {"RepeatedNotANumber", "--pty --extra soon", "--extra takes milliseconds from 0", false},
    {"RefusedWriteOfOneAddress", "--tcp --description a.kdd --refuse-write 22", "tcp:0[1=a.kdd w22-22:3]", true},
    {"RefusedRangesWithCodes", "--pty --description a.kdd --refuse-write 20-24:6 --refuse-read 30-31:2",
     "pty[1=a.kdd w20-24:6 r30-31:2]", true},
    {"RefusalsOfEachDevice", "--tcp --description a.kdd --refuse-read 5 --description b.kdd --address 2 "
                             "--refuse-write 7:4",
     "tcp:0[1=a.kdd r5-5:3][2=b.kdd w7-7:4]", true},
    {"RefusalOnARegisterList", "--tcp --registers r.ini --refuse-write 100", "tcp:0[1=r.ini w100-100:3]", true},
    {"RefusalRangeBackwards", "--tcp --refuse-write 24-20", "--refuse-write takes ADDR, ADDR-ADDR", false},
    {"RefusalCodeOutOfRange", "--tcp --refuse-read 3:12", "--refuse-read takes ADDR, ADDR-ADDR", false},
    {"RefusalNotAnAddress", "--tcp --refuse-write PTOL", "--refuse-write takes ADDR, ADDR-ADDR", false},
    {"RefusalAboveTheRegisters", "--tcp --refuse-write 65536", "--refuse-write takes ADDR, ADDR-ADDR", false},
    {"RefusalWithoutAddress", "--tcp --refuse-write", "--refuse-write needs a value", false},
    {"BusyForTwoReplies", "--rtu-tcp --busy --faulty 2", "rtu-tcp:0[1=] exception:0ms:2:code6", true},
    {"TwoFaults", "--pty --lost --late 2", "--lost and --late: give one fault at a time", false},
    {"LateWithoutFactor", "--pty --late", "--late needs a value", false},
    {"LateNotANumber", "--pty --late soon", "--late takes a factor of the time-out", false},
    {"ChatterTooShort", "--pty --chatter 5", "--chatter takes milliseconds from 10", false},
    {"FaultyWithoutFault", "--pty --faulty 2", "--faulty counts the replies of a fault", false},
    {"ZeroTimeout", "--pty --late 2 --timeout 0", "--timeout takes a whole number from 1", false},
};

class DevsimCommandLineTest : public ::testing::TestWithParam<TParseCase>
{
};

TEST_P(DevsimCommandLineTest, ParsesLinesAndDevices)
{
    const TParseCase& row = GetParam();
    TDevsimCommandLine commandLine;
    QString error;
    const bool ok =
        DevsimCommandLine::Parse(QString::fromLatin1(row.arguments).split(u' '), &commandLine, &error);
    ASSERT_EQ(ok, row.ok) << error.toStdString();
    if (ok) {
        EXPECT_EQ(Summary(commandLine), QString::fromLatin1(row.expected));
    } else {
        // Compared by its beginning, so a row need not repeat the rest of the message.
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(row.expected))) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, DevsimCommandLineTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Parses the arguments and starts the server inside the test process. The result is null, with the
// reason in error, when either step fails; otherwise the caller owns the server and must keep the
// pointer as long as it talks to the lines.
std::unique_ptr<DevsimServer> StartServer(const QString& arguments, QString* error)
{
    TDevsimCommandLine commandLine;
    QString line = arguments;
    // @ stands for the folder of shipped descriptions. It is put in before the split at spaces, so
    // a folder path with a space in it would fall apart into two arguments.
    line.replace(QStringLiteral("@"), ShippedFolder() + QLatin1Char('/'));
    if (!DevsimCommandLine::Parse(line.split(u' '), &commandLine, error)) {
        return nullptr;
    }
    return DevsimServer::Start(commandLine, error);
}

class DevsimServerTest : public ::testing::Test
{
protected:
    // The controller's connection lives outside the fixture, so it is closed here, even when an
    // ASSERT has left the test early.
    void TearDown() override { CC::CloseTcp(); }

    // Points the controller at the address and identifies the device there. A failure gives the
    // negated result code, which can be told from a device type as long as failing codes are
    // positive; the check of a silent address relies on that.
    int Identify(int address)
    {
        SetAddress(address);
        TInfoIndentification info;
        const int result = CC::IdentifyDevice(&info);
        return result == CC::kResultOk ? info.DeviceType : -result;
    }
};

TEST_F(DevsimServerTest, TwoDevicesOnOneLineAnswerAtTheirOwnAddresses)
{
    for (const char* medium : {"--pty", "--rtu-tcp", "--tcp"}) {
        SCOPED_TRACE(medium);
        QString error;
        // --module goes to the device named before it, so the module in slot 2 belongs to the
        // KR800 at address 9.
        const auto server = StartServer(
            QStringLiteral(
                "%1 --description @KC480.kdd --address 5 --description @KR800.kdd --address 9 --module "
                "2=KM4RO")
                .arg(QLatin1String(medium)),
            &error);
        ASSERT_TRUE(server) << error.toStdString();
        const SimLink::Medium kind = QLatin1String(medium) == QLatin1String("--pty") ? SimLink::Medium::Pty
                                     : QLatin1String(medium) == QLatin1String("--rtu-tcp")
                                         ? SimLink::Medium::RtuOverTcp
                                         : SimLink::Medium::ModbusTcp;
        UseLine(*server->Links().at(0), kind, 5);
        EXPECT_EQ(Identify(5), 480);
        EXPECT_EQ(Identify(9), 800);
        if (kind == SimLink::Medium::Pty) {
            EXPECT_LT(Identify(7), 0); // nobody answers there (asked once: each try waits out the time-out)
        }
        // Asking address 5 again after the others, and on the pseudo-terminal after a time-out,
        // shows that the line still works for it.
        EXPECT_EQ(Identify(5), 480);
        CC::CloseTcp();
    }
}

TEST_F(DevsimServerTest, SeveralTcpPortsServeAtOnce)
{
    QString error;
    // Port 0 lets the system pick a free port, so the two Modbus TCP lines collide neither with
    // each other nor with another program. The first description stands before any line and goes
    // to the first one; the other two follow theirs.
    const auto server = StartServer(QStringLiteral("--description @KC480.kdd --tcp 0 --tcp 0 --description "
                                                   "@KT210_KDD.json --rtu-tcp --description @KM8DI.kdd"),
                                    &error);
    ASSERT_TRUE(server) << error.toStdString();
    ASSERT_EQ(server->Links().size(), 3U);
    const int expected[] = {480, 210, 301};
    const SimLink::Medium media[] = {SimLink::Medium::ModbusTcp, SimLink::Medium::ModbusTcp,
                                     SimLink::Medium::RtuOverTcp};
    // expected, media and Links() share one index, which is the order of the lines in the
    // arguments.
    for (size_t i = 0; i < 3; ++i) {
        UseLine(*server->Links().at(i), media[i], 1);
        EXPECT_EQ(Identify(1), expected[i]) << i;
        CC::CloseTcp();
    }
    const QStringList described = server->Describe();
    // Three lines with one device each: a text for the line is followed by one for its device, so
    // the lines are at 0, 2 and 4.
    ASSERT_EQ(described.size(), 6);
    EXPECT_TRUE(described.at(0).startsWith(QStringLiteral("Modbus TCP on 127.0.0.1:")));
    EXPECT_TRUE(described.at(1).contains(QStringLiteral("address 1: KC480 (device 480, firmware 112")));
    EXPECT_TRUE(described.at(4).startsWith(QStringLiteral("Modbus RTU over TCP on 127.0.0.1:")));
}

struct TFailureCase
{
    const char* name;
    QString arguments;
    const char* message;
};

void PrintTo(const TFailureCase& row, std::ostream* out) { *out << row.arguments.toStdString(); }

class DevsimFailureTest : public ::testing::TestWithParam<TFailureCase>
{
};

TEST_P(DevsimFailureTest, ADescriptionThatDoesNotLoadIsNamedAndNothingListens)
{
    QString arguments = GetParam().arguments;
    // %F, the fixture folder, is replaced here and @, the shipped folder, later in StartServer, so
    // a row may use either.
    arguments.replace(QStringLiteral("%F"), TestSupport::FixturePath(QString()));
    QString error;
    EXPECT_FALSE(StartServer(arguments, &error));
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().message))) << error.toStdString();
}

const TFailureCase kFailureCases[] = {
    {"MissingFile", QStringLiteral("--tcp --description @NOPE.kdd"), "NOPE.kdd: no such file"},
    {"InterfaceFile", QStringLiteral("--tcp --description @KC480.kid"),
     "KC480.kid is not a device description"},
    {"NotWellFormed", QStringLiteral("--tcp --description %F/xml7/reject-not-well-formed.kdd"),
     "reject-not-well-formed.kdd is not a device description"},
    {"UnknownModule", QStringLiteral("--tcp --description @KR800.kdd --module 1=KX999"),
     "module KX999: neither"},
    {"ModuleOutsideTheRack", QStringLiteral("--tcp --description @KR800.kdd --module 9=KM4AI"),
     "outside the 8 slots"},
    {"BadRegisterList", QStringLiteral("--tcp --registers @KC480.kdd"), "line 1"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, DevsimFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& row) { return std::string(row.param.name); });

// QStringLiteral takes a string literal, so ORVALIS_BIN_DIR has to be defined by the build as a
// quoted path.
QString DevsimProgram() { return QStringLiteral(ORVALIS_BIN_DIR) + QStringLiteral("/devsim"); }

// A devsim program started with arguments, its standard output read as it comes.
class TDevsimProgram
{
public:
    explicit TDevsimProgram(const QStringList& arguments) { m_process.start(DevsimProgram(), arguments); }
    ~TDevsimProgram()
    {
        // Asks the program to stop and gives it 10 seconds; when a test has stopped it already,
        // nothing is left to do. A process still running after that is killed as m_process is
        // destroyed.
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    TDevsimProgram(const TDevsimProgram&) = delete;
    TDevsimProgram& operator=(const TDevsimProgram&) = delete;

    bool Started() { return m_process.waitForStarted(10000); }
    /// What the output holds once it matches, or the last that came before it fell silent.
    QRegularExpressionMatch WaitFor(const QRegularExpression& pattern)
    {
        // The pattern is tried on all output collected so far before any waiting, so a text that
        // came earlier is still found and calls need not follow the order of the output. The 10
        // seconds start anew with each piece of output: they bound the silence, not the whole
        // wait. All bytes are decoded together each time, so a character split between two reads
        // comes out whole.
        QRegularExpressionMatch found;
        while (!(found = pattern.match(QString::fromUtf8(m_output))).hasMatch() &&
               m_process.waitForReadyRead(10000)) {
            m_output += m_process.readAllStandardOutput();
        }
        return found;
    }
    /// The TCP port of the line devsim reported, 0 when it reported none.
    quint16 Port()
    {
        const QRegularExpressionMatch port = WaitFor(QRegularExpression(QStringLiteral("127.0.0.1:(\\d+)\\n")));
        return port.hasMatch() ? static_cast<quint16>(port.captured(1).toUInt()) : 0;
    }
    std::string Output() const { return m_output.toStdString(); }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A register file for devsim's --registers in folder.
QString RegisterFile(const QTemporaryDir& folder, const QByteArray& contents)
{
    // Gives the path, or an empty text when the file cannot be opened or takes too few bytes. The
    // file is closed on return, which flushes it for a program started afterwards. The folder must
    // still exist when that program reads, since it is removed with its QTemporaryDir.
    QFile registers(folder.filePath(QStringLiteral("device.ini")));
    if (!registers.open(QIODevice::WriteOnly) || registers.write(contents) != contents.size()) {
        return {};
    }
    return registers.fileName();
}

TEST(DevsimProgramTest, ServesADescriptionOnAPseudoTerminalUntilStopped)
{
    TDevsimProgram devsim({QStringLiteral("--pty"), QStringLiteral("--description"),
                           Shipped(QStringLiteral("KG100.kdd")), QStringLiteral("--address"), QStringLiteral("12")});
    ASSERT_TRUE(devsim.Started());
    // The system names the terminal, so its path is taken from the program's own announcement.
    const QRegularExpressionMatch match =
        devsim.WaitFor(QRegularExpression(QStringLiteral("Modbus RTU on pseudo-terminal (\\S+)\\n")));
    ASSERT_TRUE(match.hasMatch()) << devsim.Output();

    CConfigurationController::ResetState();
    ParametersCommunication parameters;
    parameters.ProtocolType = CC::kProtocolSerial;
    parameters.Port = match.captured(1).toUtf8();
    parameters.Address = 12;
    parameters.Timeout = kReplyTimeoutMs;
    parameters.BaudRateIndex = 7;
    parameters.Parity = 2;
    CConfigurationController::SetCommunicationParameters(parameters);
    TInfoIndentification info;
    EXPECT_EQ(CC::IdentifyDevice(&info), CC::kResultOk);
    EXPECT_EQ(info.DeviceType, 910);

    devsim.Process().terminate();
    ASSERT_TRUE(devsim.Process().waitForFinished(10000));
    // A program killed by the signal would count as CrashExit, so this shows that devsim acts on
    // the request to stop and ends by itself with 0.
    EXPECT_EQ(devsim.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(devsim.Process().exitCode(), 0);
}

TEST(DevsimProgramTest, PrintsEachWriteOnRequest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString registers = RegisterFile(folder, "[holding]\n100-101=0\n");
    ASSERT_FALSE(registers.isEmpty());
    TDevsimProgram devsim(
        {QStringLiteral("--print-writes"), QStringLiteral("--tcp"), QStringLiteral("--registers"), registers});
    ASSERT_TRUE(devsim.Started());
    const quint16 port = devsim.Port();
    ASSERT_NE(port, 0) << devsim.Output();

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(socket.waitForConnected(10000));
    // Transaction 1, protocol 0 and a length of 0x0b = 11 bytes: unit 1, function 0x10 = 16 from
    // address 100 for 2 registers, 4 bytes, the values 7 and 0x00ff = 255. The reply repeats
    // address and count, with a length of 6.
    socket.write(QByteArray::fromHex("00010000000b01100064000204000700ff"));
    ASSERT_TRUE(socket.waitForReadyRead(10000));
    EXPECT_EQ(socket.readAll().toHex(), QByteArray("000100000006011000640002"));
    EXPECT_TRUE(devsim
                    .WaitFor(QRegularExpression(
                        QStringLiteral("write function 16 unit 1 address 100 values 7,255 session closed\\n")))
                    .hasMatch())
        << devsim.Output();
}

// Refusals and a busy device, as a user starts them: the refused write comes back as its exception and is
// printed as refused, the value stays, and a busy device answers 6 for the next replies only.
TEST(DevsimProgramTest, RefusesTheGivenAddressesOnTheWireAndPrintsTheRefusal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString registers = RegisterFile(folder, "[holding]\n100-103=5\n");
    ASSERT_FALSE(registers.isEmpty());
    // A write to 101 is refused with 4; the read refusal of 103 names no code and so gives 3.
    // --busy answers with exception 6, and --faulty limits it to the first two replies.
    TDevsimProgram devsim({QStringLiteral("--print-writes"), QStringLiteral("--tcp"), QStringLiteral("--registers"),
                           registers, QStringLiteral("--refuse-write"), QStringLiteral("101:4"),
                           QStringLiteral("--refuse-read"), QStringLiteral("103"), QStringLiteral("--busy"),
                           QStringLiteral("--faulty"), QStringLiteral("2")});
    ASSERT_TRUE(devsim.Started());
    const quint16 port = devsim.Port();
    ASSERT_NE(port, 0) << devsim.Output();
    EXPECT_TRUE(devsim
                    .WaitFor(QRegularExpression(QStringLiteral("refuses writes of 101 with exception 4, reads of 103 "
                                                               "with exception 3\\n")))
                    .hasMatch())
        << devsim.Output();
    EXPECT_TRUE(devsim.WaitFor(QRegularExpression(QStringLiteral("fault: the next 2 replies exception 6\\n"))).hasMatch())
        << devsim.Output();

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(socket.waitForConnected(10000));
    const auto ask = [&socket](const char* hex) {
        socket.write(QByteArray::fromHex(hex));
        QByteArray reply;
        // Ten seconds without data end the loop, and the comparison then fails on the short reply
        // instead of the test hanging.
        while (reply.size() < 8 && socket.waitForReadyRead(10000)) {
            reply += socket.readAll();
        }
        return reply.toHex();
    };
    // A read that would succeed and a write that would be refused with 4 both get 6, so the fault
    // comes before the refusals.
    EXPECT_EQ(ask("000100000006010300640001"), QByteArray("000100000003018306")) << "busy";
    EXPECT_EQ(ask("000200000006010600650009"), QByteArray("000200000003018606")) << "busy";
    EXPECT_EQ(ask("000300000006010600650009"), QByteArray("000300000003018604"));
    // The block begins at 100, which takes writes, but reaches 101 and is refused whole.
    EXPECT_EQ(ask("00040000000b01100064000204000700ff"), QByteArray("000400000003019004"));
    EXPECT_EQ(ask("000500000006010600640009"), QByteArray("000500000006010600640009"));
    // 100 holds the 9 just written, 101 still has 5 after the refused writes and 102 was not
    // touched. One register more reaches 103, and the whole read gives 3.
    EXPECT_EQ(ask("000600000006010300640003"), QByteArray("000600000009010306000900050005"));
    EXPECT_EQ(ask("000700000006010300640004"), QByteArray("000700000003018303"));
    // The three texts form one pattern, so they must come in this order with nothing between them.
    EXPECT_TRUE(devsim.WaitFor(QRegularExpression(
                            QStringLiteral("refused write function 6 unit 1 address 101 values 9 session closed: "
                                           "exception 4, nothing stored\\n"
                                           "refused write function 16 unit 1 address 100 values 7,255 session "
                                           "closed: exception 4, nothing stored\\n"
                                           "write function 6 unit 1 address 100 values 9 session closed\\n")))
                    .hasMatch())
        << devsim.Output();
}

// A client that goes while its late replies are on their way: the device writes them to a closed
// connection and must go on serving the next client.
TEST(DevsimProgramTest, OutlivesAClientThatClosedBeforeItsLateReplies)
{
    // Twice the time-out of 50 ms makes three replies 100 ms late. With no device named, the line
    // has one at address 1 with an empty register list.
    TDevsimProgram devsim({QStringLiteral("--rtu-tcp"), QStringLiteral("--late"), QStringLiteral("2"),
                           QStringLiteral("--timeout"), QStringLiteral("50"), QStringLiteral("--faulty"),
                           QStringLiteral("3")});
    ASSERT_TRUE(devsim.Started());
    const quint16 portNumber = devsim.Port();
    ASSERT_NE(portNumber, 0) << devsim.Output();
    EXPECT_TRUE(devsim.WaitFor(QRegularExpression(QStringLiteral("fault: the next 3 replies 100 ms late"))).hasMatch())
        << devsim.Output();
    // A read of one register of the empty list: an exception, as good a reply as any here.
    const QByteArray request = QByteArray::fromHex("010300000001840a");
    {
        QTcpSocket gone;
        gone.connectToHost(QStringLiteral("127.0.0.1"), portNumber);
        ASSERT_TRUE(gone.waitForConnected(10000));
        gone.write(request + request + request);
        // The requests have to leave before abort, which discards unsent data and closes the
        // connection at once instead of waiting for the replies.
        ASSERT_TRUE(gone.waitForBytesWritten(10000));
        gone.abort();
    }
    QTcpSocket next;
    next.connectToHost(QStringLiteral("127.0.0.1"), portNumber);
    ASSERT_TRUE(next.waitForConnected(10000));
    next.write(request);
    ASSERT_TRUE(next.waitForReadyRead(10000)) << "devsim stopped serving";
    // Function 3 refused with exception 2, followed by the two CRC bytes.
    EXPECT_EQ(next.readAll().toHex(), QByteArray("018302c0f1"));
    EXPECT_EQ(devsim.Process().state(), QProcess::Running);
    devsim.Process().terminate();
    ASSERT_TRUE(devsim.Process().waitForFinished(10000));
    EXPECT_EQ(devsim.Process().exitCode(), 0);
}

TEST(DevsimProgramTest, HelpNamesTheFaults)
{
    QProcess devsim;
    devsim.start(DevsimProgram(), {QStringLiteral("--help")});
    ASSERT_TRUE(devsim.waitForFinished(10000));
    const QString help = QString::fromUtf8(devsim.readAllStandardOutput());
    // Compared literally, so the placeholders and brackets of the help text have to match too.
    for (const char* option : {"--late FACTOR", "--lost", "--chatter MS", "--cut", "--extra MS", "--busy",
                               "--timeout MS", "--faulty N", "--refuse-write ADDR[-ADDR][:CODE]",
                               "--refuse-read ADDR[-ADDR][:CODE]"}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
}

TEST(DevsimProgramTest, ADescriptionThatDoesNotLoadEndsWithItsReason)
{
    QProcess devsim;
    devsim.start(DevsimProgram(), {QStringLiteral("--description"), Shipped(QStringLiteral("KR800.kid")),
                                   QStringLiteral("--tcp")});
    ASSERT_TRUE(devsim.waitForFinished(10000));
    // 1 is the exit code for a description that does not load; a bad command line ends with 2.
    EXPECT_EQ(devsim.exitCode(), 1);
    const QString error = QString::fromUtf8(devsim.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("KR800.kid is not a device description")))
        << error.toStdString();
    // No line was announced: the failure comes before anything is served.
    EXPECT_TRUE(devsim.readAllStandardOutput().isEmpty());
}

TEST(DevsimProgramTest, ABadCommandLineShowsTheUsage)
{
    QProcess devsim;
    devsim.start(DevsimProgram(), {QStringLiteral("--description"), QStringLiteral("a.kdd")});
    ASSERT_TRUE(devsim.waitForFinished(10000));
    EXPECT_EQ(devsim.exitCode(), 2);
    const QString error = QString::fromUtf8(devsim.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("name at least one line"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("usage: devsim"))) << error.toStdString();
}
} // namespace
