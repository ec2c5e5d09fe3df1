/*
 * Maps result codes 1 to 8 to text numbers; 4 and 7 share one text, as do 5 and 8.
 */
#include "ui/editor/CResultMessages.h"

namespace CResultMessages {
int ResultMessageText(unsigned code)
{
    switch (code) {
    case 1:
        return 196;
    case 2:
        return 194;
    case 3:
        return 195;
    case 4:
    case 7:
        return 197;
    case 5:
    case 8:
        return 198;
    case 6:
        return 199;
    default:
        return 0;
    }
}
} // namespace CResultMessages
