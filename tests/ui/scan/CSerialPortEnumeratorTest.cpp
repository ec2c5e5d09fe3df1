// Port enumeration through an injected enumerator, and the by-id names of the system's enumerator
// over a folder of links.

#include "ui/scan/CSerialPortEnumerator.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace PE = CSerialPortEnumerator;

namespace {
/// Ports given by the test; the by-id names and the ports held elsewhere as it says.
class FakeEnumerator : public ISerialPortEnumerator
{
public:
    // Handed out in this order. The tests rely on that, since the expected entries come back in
    // the order the ports were given.
    std::vector<TSerialPortInfo> ports;
    QStringList busy;
    QMap<QString, QString> byId;

    std::vector<TSerialPortInfo> AvailablePorts() const override { return ports; }
    // Only the paths in `busy` refuse to open, so with an empty list every port counts as free.
    bool CanOpen(const QString& path) const override { return !busy.contains(path); }
    // A path without an entry gives a null string, which stands for "no by-id name"; the listing
    // then falls back to the device path.
    QString ByIdName(const QString& path) const override { return byId.value(path); }
};

// Builds a port that is on USB and carries the maker's vendor id. The fields are filled by
// position, so their order here must follow `TSerialPortInfo`.
TSerialPortInfo Maker(const QString& path, const QString& description = QStringLiteral("Karvo USB"))
{
    return {path, description, true, PE::kMakerUsbVendorId};
}

// Two of the five ports are expected. The rfcomm port has the maker's vendor id and is still left
// out, so that id alone does not get a port listed. ttyACM12 stays ahead of ttyACM3 as given; an
// order by port number would swap them.
TEST(SerialPortEnumeratorTest, ListsTheMakersPortsByDevicePathWithTheirByIdNames)
{
    FakeEnumerator enumerator;
    enumerator.ports = {
        Maker(QStringLiteral("/dev/ttyACM12")),
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FTDI"), true, 0x0403}, // another maker's
        {QStringLiteral("/dev/ttyS0"), QStringLiteral("16550A"), false, 0},     // no USB
        Maker(QStringLiteral("/dev/rfcomm0"), QStringLiteral("Karvo Bluetooth serial")),
        Maker(QStringLiteral("/dev/ttyACM3")),
    };
    enumerator.byId[QStringLiteral("/dev/ttyACM3")] =
        QStringLiteral("/dev/serial/by-id/usb-Karvo_KC480_0042-if00");
    enumerator.busy = {QStringLiteral("/dev/ttyACM12")};

    // With `false` no open test decides, so the busy ttyACM12 is listed too.
    const std::vector<SerialPortEntry> all = PE::EnumerateUsbPorts(enumerator, false);
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all.at(0).PortName, QStringLiteral("/dev/ttyACM12"));
    EXPECT_EQ(all.at(0).PortNumber, 12);
    EXPECT_EQ(all.at(0).DisplayName, QStringLiteral("/dev/ttyACM12"));
    EXPECT_EQ(all.at(1).PortName, QStringLiteral("/dev/ttyACM3"));
    EXPECT_EQ(all.at(1).DisplayName, QStringLiteral("/dev/serial/by-id/usb-Karvo_KC480_0042-if00"));
    EXPECT_EQ(all.at(1).FriendlyName, QStringLiteral("Karvo USB"));

    const std::vector<SerialPortEntry> free = PE::EnumerateUsbPorts(enumerator, true);
    ASSERT_EQ(free.size(), 1U); // the port held elsewhere is left out by the open test
    EXPECT_EQ(free.at(0).PortName, QStringLiteral("/dev/ttyACM3"));

    // The plain name list is not filtered: it counts the other maker's port, the non-USB one,
    // rfcomm and the busy one as well.
    EXPECT_EQ(PE::PresentPortNames(enumerator).size(), 5);
}

// Of ttyACM0 to ttyACM299 the first 255 are kept, so the last entry is ttyACM254. Its number is
// below 256 and therefore not yet changed by the modulo that `ParsePortNumber` applies.
TEST(SerialPortEnumeratorTest, TableHoldsAtMost255Ports)
{
    FakeEnumerator enumerator;
    for (int i = 0; i < 300; ++i) {
        enumerator.ports.push_back(Maker(QStringLiteral("/dev/ttyACM%1").arg(i)));
    }
    const std::vector<SerialPortEntry> entries = PE::EnumerateUsbPorts(enumerator, false);
    ASSERT_EQ(entries.size(), 255U);
    EXPECT_EQ(entries.back().PortName, QStringLiteral("/dev/ttyACM254"));
    EXPECT_EQ(entries.back().PortNumber, 254);
}

struct TNumberCase
{
    // Becomes the suffix of the test's name, so it must be unique among the rows and hold only
    // letters, digits or underscores.
    const char* name;
    const char* port;
    int number;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `TNumberCase`; without it a failing row is printed as raw bytes.
void PrintTo(const TNumberCase& row, std::ostream* os) { *os << row.name; }

class PortNumberTest : public ::testing::TestWithParam<TNumberCase>
{
};

// Only the first run of digits counts, so "/dev/tty1x23" gives 1 and not 123 or 23. No digits give
// 0, and the value is taken modulo 256: 300 becomes 300 - 256 = 44.
TEST_P(PortNumberTest, IsTheFirstRunOfDigits)
{
    EXPECT_EQ(PE::ParsePortNumber(QString::fromLatin1(GetParam().port)), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Names, PortNumberTest,
                         ::testing::Values(TNumberCase{"Acm12", "/dev/ttyACM12", 12},
                                           TNumberCase{"NoDigits", "/dev/ttyS", 0},
                                           TNumberCase{"FirstRunOnly", "/dev/tty1x23", 1},
                                           TNumberCase{"Modulo256", "/dev/ttyUSB300", 44}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(QtSerialPortEnumeratorTest, FindsTheByIdLinkThatLeadsToThePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyACM7"));
    // An ordinary empty file stands in for the device; opening it for writing creates it, so the
    // link has something to lead to.
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("by-id"))));
    const QString link = dir.filePath(QStringLiteral("by-id/usb-Karvo_KR800_0007-if00"));
    // The target is relative to the folder of the link, so the lookup has to resolve it from by-id
    // before it can equal the absolute device path.
    ASSERT_TRUE(QFile::link(QStringLiteral("../ttyACM7"), link));

    const QtSerialPortEnumerator enumerator(dir.filePath(QStringLiteral("by-id")));
    EXPECT_EQ(enumerator.ByIdName(device), link);
    EXPECT_TRUE(enumerator.ByIdName(dir.filePath(QStringLiteral("ttyACM8"))).isEmpty());
    // A by-id folder that does not exist gives an empty name, the same answer as for a port
    // without a link.
    EXPECT_TRUE(QtSerialPortEnumerator(dir.filePath(QStringLiteral("none"))).ByIdName(device).isEmpty());
}

TEST(QtSerialPortEnumeratorTest, PortsOfTheRegistryVariableAreListedAsTheMakersOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("pts-sim"));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = dir.filePath(QStringLiteral("gone"));
    // `qgetenv` gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the restore below needs that difference.
    const QByteArray saved = qgetenv(PE::kSerialPortRegistryVariable);
    // The value reads device, empty item, missing path, device again, so one call covers the empty
    // item, the path that is not there and the duplicate.
    qputenv(PE::kSerialPortRegistryVariable, (device + QStringLiteral("::") + missing + QLatin1Char(':') + device).toUtf8());

    const QtSerialPortEnumerator enumerator(dir.filePath(QStringLiteral("by-id")));
    const std::vector<SerialPortEntry> entries = PE::EnumerateUsbPorts(enumerator, false);
    // Restored before the first check, because a failing `ASSERT` returns at once and would leave
    // the variable changed for later tests.
    if (saved.isNull()) {
        qunsetenv(PE::kSerialPortRegistryVariable);
    } else {
        qputenv(PE::kSerialPortRegistryVariable, saved);
    }

    // Listed once although named twice; a path that does not exist is not offered.
    ASSERT_EQ(std::count_if(entries.begin(), entries.end(),
                            [&device](const SerialPortEntry& entry) { return entry.PortName == device; }),
              1);
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                             [&missing](const SerialPortEntry& entry) { return entry.PortName == missing; }));
    // The variable is back to its former value here, so this also shows that the paths are read
    // from it anew and not kept from the earlier call.
    EXPECT_FALSE(PE::RegisteredPortPaths().contains(device));
}

TEST(QtSerialPortEnumeratorTest, ARegisteredPortIsShownInTheProgramsLanguageAndKeepsItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("pts-sim"));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray saved = qgetenv(PE::kSerialPortRegistryVariable);
    const int language = CConfigurationController::GetLanguage();
    qputenv(PE::kSerialPortRegistryVariable, device.toUtf8());
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(3);
    // Undoes the changes on every way out, including the return of a failed `ASSERT`. It captures
    // by reference, so `saved` and `language` must be declared before it; being declared after
    // `dir`, it runs before the folder is removed.
    const auto restore = qScopeGuard([&] {
        CConfigurationController::SetLanguage(language);
        CTranslationController::ClearTranslations();
        if (saved.isNull()) {
            qunsetenv(PE::kSerialPortRegistryVariable);
        } else {
            qputenv(PE::kSerialPortRegistryVariable, saved);
        }
    });

    const std::vector<SerialPortEntry> entries =
        PE::EnumerateUsbPorts(QtSerialPortEnumerator(dir.filePath(QStringLiteral("by-id"))), false);
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&device](const SerialPortEntry& e) { return e.PortName == device; });
    // Must be an `ASSERT`: the lines below dereference the iterator, which is not allowed at the
    // end of the list.
    ASSERT_NE(entry, entries.end());
    // The name the firmware libraries give the same port stays; only what is shown is translated.
    EXPECT_EQ(entry->FriendlyName, QStringLiteral("Simulated serial port"));
    EXPECT_EQ(PE::ShownDescription(entry->FriendlyName), QStringLiteral("Port série simulé"));
    // A description other than the simulated port's passes through unchanged, even with the
    // translations loaded.
    EXPECT_EQ(PE::ShownDescription(QStringLiteral("Karvo USB")), QStringLiteral("Karvo USB"));
}
} // namespace
