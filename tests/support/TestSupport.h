// Helpers shared by the test programs: fixture paths and scratch folders, and the dynamic type of a
// shared object.
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>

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

/// The dynamic type of the object pointer points to (which must not be null).
template <class T> const std::type_info& DynamicType(const std::shared_ptr<T>& pointer)
{
    const T& object = *pointer;
    return typeid(object);
}
} // namespace TestSupport
