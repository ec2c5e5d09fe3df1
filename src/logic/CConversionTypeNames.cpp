/*
 * Tells whether a type name equals one of the given names, ignoring case; an empty list gives
 * false.
 */
#include "logic/CConversionTypeNames.h"

namespace CRegistersLogicController {
bool TypeIs(const QString& type, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
} // namespace CRegistersLogicController
