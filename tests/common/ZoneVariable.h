#pragma once

#include "LocalDay.h"

#include <QByteArray>
#include <QtGlobal>

// Sets TZ while it lives. LocalDay reads the zone only when asked: a test asks
// once the variable is set, and it is asked again when the variable is put
// back.
class ZoneVariable {
public:
    explicit ZoneVariable(const char* zone)
        : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
    }
    ~ZoneVariable() {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        LocalDay::readZone();
    }
    ZoneVariable(const ZoneVariable&) = delete;
    ZoneVariable& operator=(const ZoneVariable&) = delete;

private:
    QByteArray previous_;
    bool had_;
};
