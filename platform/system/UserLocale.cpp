/*
 * Gives Qt's default locale, or French of France when it is C.
 */
#include "UserLocale.h"

QLocale UserLocale::current() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::French, QLocale::France) : locale;
}
