/*
 * Answers paramStr from the first non-empty of three lists: the one set by setArguments, then the
 * one the entry hands over, then the start arguments read from the kernel again on each call.
 * Every argument passes through FileSystem::decode.
 */
#include "CommandLine.h"

#include "FileSystem.h"
#include "SafeFile.h"

namespace {

QStringList& overridden() {
    static QStringList arguments;
    return arguments;
}

QStringList& handedOver() {
    static QStringList arguments;
    return arguments;
}

// The arguments the process was started with, as the kernel keeps them: each
// one ended by a NUL byte.
QStringList startArguments() {
    QByteArray bytes;
    QString error;
    if (SafeFile::readAll(QStringLiteral("/proc/self/cmdline"), &bytes, nullptr, &error) !=
        SafeFile::Presence::Present)
        return {};
    // The last argument is ended by a NUL too. Without the chop, split would yield one empty
    // argument more.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments.append(FileSystem::decode(argument));
    return arguments;
}

} // namespace

QString CommandLine::paramStr(int Index) {
    if (!overridden().isEmpty())
        return overridden().value(Index);
    if (!handedOver().isEmpty())
        return handedOver().value(Index);
    return startArguments().value(Index);
}

void CommandLine::setSystemArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(FileSystem::decode(QByteArray(argv[i])));
    handedOver() = arguments;
}

void CommandLine::setArguments(const QStringList& arguments) {
    overridden() = arguments;
}
