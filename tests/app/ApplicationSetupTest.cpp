/*
 * Checks what ApplicationSetup::SetUp leaves behind in the running application: the display name
 * of its windows, and a serial port count in TDialog that follows the registry variable.
 */
#include "ApplicationSetup.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryFile>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include "ui/dialogs/TDialog.h"
#include "ui/scan/CSerialPortEnumerator.h"

namespace {
TEST(ApplicationSetupTest, WindowsShowTheProgramNameNotTheInstanceName)
{
    ApplicationSetup::SetUp(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Orvalis"));
    EXPECT_FALSE(QGuiApplication::applicationDisplayName().contains(QStringLiteral("Orvalis.0")));
}

TEST(ApplicationSetupTest, SwappedDeviceWaitCountsThePortsTheProgramLists)
{
    // The registry lists any existing path as a port, as it does a simulated device's terminal.
    QTemporaryFile port;
    ASSERT_TRUE(port.open());
    const QByteArray variable = CSerialPortEnumerator::kSerialPortRegistryVariable;
    const bool wasSet = qEnvironmentVariableIsSet(variable.constData());
    // qgetenv gives an empty array both for an unset and for an empty variable, so wasSet is kept
    // beside it to restore the right one.
    const QByteArray saved = qgetenv(variable.constData());
    // Runs on every way out of the test, so neither the variable nor the port counter leaks into
    // later tests.
    const auto restore = qScopeGuard([&] {
        if (wasSet) {
            qputenv(variable.constData(), saved);
        } else {
            qunsetenv(variable.constData());
        }
        TDialog::SetPortCounter({});
    });
    ApplicationSetup::SetUp(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    // The baseline is taken without the registry, so the ports of the machine cancel out and the
    // temporary file must add exactly one.
    qunsetenv(variable.constData());
    const int withoutRegistry = TDialog::CountSerialPorts();
    qputenv(variable.constData(), QFile::encodeName(port.fileName()));
    EXPECT_EQ(TDialog::CountSerialPorts(), withoutRegistry + 1);
}
} // namespace
