// The type names of the register conversions, matched as both conversion directions read them.
// Pure; callable from any thread.
#pragma once

#include <initializer_list>

#include <QtCore/QString>

namespace CRegistersLogicController {
/// True when type is one of names, letter case ignored.
bool TypeIs(const QString& type, std::initializer_list<const char*> names);
} // namespace CRegistersLogicController
