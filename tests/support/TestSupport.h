// Helpers shared by the test programs: fixture paths and scratch folders.
#pragma once

#include <functional>

#include <QtCore/QString>

namespace TestSupport {
/// Absolute path of a file under tests/fixtures, e.g. FixturePath("ini/simple.ini").
QString FixturePath(const QString& relative);

/// Reads a fixture file whole; an empty array when it is missing.
QByteArray ReadFixture(const QString& relative);

/// Runs body in a child process whose files may grow to at most limitBytes (SIGXFSZ ignored, so a
/// write past the limit fails as on a full disk) and returns body's result, or -1 when the child did
/// not end normally. The body must not touch widgets or threads of the parent.
int RunWithFileSizeLimit(long limitBytes, const std::function<int()>& body);
} // namespace TestSupport
