/*
 * Gives the version text that the ORVALIS_VERSION_TEXT macro holds at compile time.
 */
#include "services/ProgramVersion.h"

namespace ProgramVersion {
QString Text() { return QStringLiteral(ORVALIS_VERSION_TEXT); }
} // namespace ProgramVersion
