/*
 * "1.2.3" and "." give true; "1a" and other scripts' digits give false.
 */
#include "tovu_STR.h"

bool IsDigitsAndDots(const QString& Text) {
    if (Text.isEmpty())
        return false;
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        if (u != u'.' && (u < u'0' || u > u'9'))
            return false;
    }
    return true;
}
