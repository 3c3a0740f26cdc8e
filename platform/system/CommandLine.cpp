#include "CommandLine.h"

#include <QCoreApplication>

namespace {

QStringList& overridden() {
    static QStringList arguments;
    return arguments;
}

} // namespace

QString CommandLine::paramStr(int Index) {
    const QStringList arguments =
        overridden().isEmpty() ? QCoreApplication::arguments() : overridden();
    return arguments.value(Index);
}

void CommandLine::setArguments(const QStringList& arguments) {
    overridden() = arguments;
}
