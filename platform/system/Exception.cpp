#include "Exception.h"

#include "FileSystem.h"

#include <cerrno>
#include <utility>

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

EIniFileException EIniFileException::writeFailed(const QString& path) {
    return EIniFileException(
        QStringLiteral("Impossible d'écrire dans %1").arg(FileSystem::displayName(path)));
}

EIniFileException EIniFileException::writeFailed(const QString& path, const QString& reason) {
    // A write fails for every file while descriptors lack: said as such. Any
    // other reason is the file's own (a full disk, a named pipe at its name)
    // and follows on a line of its own.
    if (reason.isEmpty())
        return writeFailed(path);
    if (reason != FileSystem::reason(EMFILE) && reason != FileSystem::reason(ENFILE))
        return EIniFileException(writeFailed(path).message() + QStringLiteral("\r\n") + reason);
    return EIniFileException(
        QStringLiteral("Impossible d'écrire dans %1 : trop de fichiers ouverts (%2)")
            .arg(FileSystem::displayName(path), reason));
}

EConvertError EConvertError::invalidInteger(const QString& text) {
    return EConvertError(QStringLiteral("''%1'' n'est pas une valeur entière valide").arg(text));
}

EFOpenError EFOpenError::cannotOpen(const QString& path, const QString& reason) {
    return EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2")
                           .arg(FileSystem::displayName(path), reason));
}

EFCreateError EFCreateError::cannotCreate(const QString& path, const QString& reason) {
    return EFCreateError(QStringLiteral("Impossible de créer le fichier \"%1\". %2")
                             .arg(FileSystem::displayName(path), reason));
}
