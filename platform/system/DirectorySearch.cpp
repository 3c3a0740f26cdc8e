#include "DirectorySearch.h"

#include "FileSystem.h"
#include "PathText.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool wildcardMatch(const QString& name, qsizetype n, const QString& mask, qsizetype m) {
    // Iterative matching with back-tracking to the last "*".
    qsizetype starMask = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == QLatin1Char('?') ||
                                       mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

// Attributes of the entry at `path`, or -1 when there is none; `isLink` tells
// whether the entry itself is a symbolic link.
int attributesOf(const QByteArray& path, const QString& name, bool* isLink = nullptr) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return -1;
    const bool link = S_ISLNK(st.st_mode);
    if (isLink)
        *isLink = link;
    // A dangling link still stands in its folder: it keeps its own attributes,
    // those of a file.
    struct stat target {};
    if (link && ::stat(path.constData(), &target) == 0)
        st = target;
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        attr |= faHidden;
    return attr;
}

} // namespace

bool DirectorySearch::maskMatches(const QString& name, const QString& mask) {
    if (wildcardMatch(name, 0, mask, 0))
        return true;
    if (mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return wildcardMatch(name, 0, mask.left(mask.size() - 2), 0);
    return false;
}

QList<SearchEntry> DirectorySearch::find(const QString& folder, const QString& mask, int attr) {
    QList<SearchEntry> entries;
    const QString base = PathText::withTrailingSlash(folder);
    const QByteArray encodedBase = FileSystem::encode(base);
    DIR* dir = ::opendir(encodedBase.constData());
    if (!dir)
        return entries;
    const int excluded = (faHidden | faSysFile | faDirectory) & ~attr;
    while (const dirent* de = ::readdir(dir)) {
        const QString name = FileSystem::decode(de->d_name);
        if (!maskMatches(name, mask))
            continue;
        bool link = false;
        const int a = attributesOf(encodedBase + de->d_name, name, &link);
        if (a < 0 || (a & excluded) != 0)
            continue;
        entries.append({name, a, link});
    }
    ::closedir(dir);
    return entries;
}

int DirectorySearch::fileGetAttr(const QString& path) {
    if (path.isEmpty())
        return -1;
    const QByteArray bytes = FileSystem::encode(path);
    struct stat st {};
    if (::stat(bytes.constData(), &st) != 0)
        return -1;
    return attributesOf(bytes, PathText::lastElement(PathText::withoutTrailingSlash(path)));
}
