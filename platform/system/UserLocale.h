#pragma once

#include <QLocale>

// The locale that the program's orders and dates follow: the user's (Qt's
// default locale, which is the system's unless the program sets another),
// or French, the interface's own language, where the system is set to no
// language at all (the C locale, whose order is by code point and whose
// dates are English).
class UserLocale {
public:
    static QLocale current();
};
