// Helpers shared by the test programs: fixture paths and scratch folders.
#pragma once

#include <QtCore/QString>

namespace TestSupport {
/// Absolute path of a file under tests/fixtures, e.g. FixturePath("ini/simple.ini").
QString FixturePath(const QString& relative);

/// Reads a fixture file whole; an empty array when it is missing.
QByteArray ReadFixture(const QString& relative);
} // namespace TestSupport
