#include "ApplicationSetup.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {
TEST(ApplicationSetupTest, WindowsShowTheProgramNameNotTheInstanceName)
{
    ApplicationSetup::SetUp(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Orvalis"));
    EXPECT_FALSE(QGuiApplication::applicationDisplayName().contains(QStringLiteral("Orvalis.0")));
}
} // namespace
