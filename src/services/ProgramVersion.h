// The program's version as released ("0.1.0"), in a unit of its own: a program built with another
// version compiles its own definition instead of the shipped one.
#pragma once

#include <QtCore/QString>

namespace ProgramVersion {
/// Dotted decimal version of this build.
QString Text();
} // namespace ProgramVersion
