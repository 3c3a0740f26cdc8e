#include "Exception.h"

#include "FileSystem.h"

#include <utility>

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

EIniFileException EIniFileException::writeFailed(const QString& path) {
    return EIniFileException(
        QStringLiteral("Impossible d'écrire dans %1").arg(FileSystem::displayName(path)));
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
