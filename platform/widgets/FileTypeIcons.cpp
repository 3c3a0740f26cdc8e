/*
 * Guesses a MIME type from the file name alone and caches one icon per type name for the process's
 * lifetime, so names with the same type share a single lookup.
 */
#include "FileTypeIcons.h"

#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>

namespace {

QIcon iconOfType(const QMimeType& type) {
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return QFileIconProvider().icon(QAbstractFileIconProvider::File);
}

} // namespace

QIcon FileTypeIcons::forName(const QString& fileName) {
    static QHash<QString, QIcon> iconByType;
    // MatchExtension makes the lookup go by name patterns without opening the file.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    auto cached = iconByType.constFind(type.name());
    if (cached == iconByType.constEnd())
        cached = iconByType.insert(type.name(), iconOfType(type));
    return *cached;
}
