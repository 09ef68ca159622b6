/*
 * Turns control result codes into texts: codes 1 to 4 give keys 61 to 64, read results 1 to 3 give
 * keys 79 to 81, and anything else is empty.
 */
#include "app/card/CardMessages.h"

#include "app/core/LanguageTable.h"

namespace lumo::app {

QString GetErrorMsg(int result) {
    if (result >= 1 && result <= 4) return LANG(60 + result);
    return QString();
}

QString readResultText(int result) {
    if (result >= 1 && result <= 3) return LANG(78 + result);
    return QString();
}

}  // namespace lumo::app
