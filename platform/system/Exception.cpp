/*
 * Builds the exception texts. The base keeps the message and a UTF-8 copy of it for what(). Each
 * named failure formats its French sentence around the path that FileSystem::displayName shows.
 */
#include "Exception.h"

#include "FileSystem.h"

#include <utility>

// utf8_ is built from message_ after the move. This works only because message_ is declared first
// and members initialize in declaration order.
Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

EIniFileException EIniFileException::writeFailed(const QString& path) {
    return EIniFileException(
        QStringLiteral("Impossible d'écrire dans %1").arg(FileSystem::displayName(path)));
}

EIniFileException EIniFileException::writeFailed(const QString& path, const QString& reason) {
    // The reason follows on a line of its own, said once: the system's text
    // already names a lack of descriptors plainly.
    if (reason.isEmpty())
        return writeFailed(path);
    // The CR LF pair puts the system's reason on the line after the path.
    return EIniFileException(writeFailed(path).message() + QStringLiteral("\r\n") + reason);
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
