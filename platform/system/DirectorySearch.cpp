#include "DirectorySearch.h"

#include "FileSystem.h"
#include "PathText.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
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

bool isHiddenName(const char* name) {
    return name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

} // namespace

int DirectorySearch::attributesAt(int folder, const QByteArray& name, bool* isLink) {
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    const bool link = S_ISLNK(st.st_mode);
    if (isLink)
        *isLink = link;
    // A dangling link still stands in its folder: it keeps its own attributes,
    // those of a file.
    struct stat target {};
    if (link && ::fstatat(folder, name.constData(), &target, 0) == 0)
        st = target;
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    if (isHiddenName(FileSystem::nameOf(name).constData()))
        attr |= faHidden;
    return attr;
}

bool DirectorySearch::maskMatches(const QString& name, const QString& mask) {
    // The mask of all names, asked of every entry of every listing: each name
    // matches it, with a dot by its "*.*" and without by its "*".
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    if (wildcardMatch(name, 0, mask, 0))
        return true;
    if (mask.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')))
        return wildcardMatch(name, 0, mask.left(mask.size() - 2), 0);
    return false;
}

QList<SearchEntry> DirectorySearch::find(const QString& folder, const QString& mask, int attr) {
    const QByteArray path = FileSystem::encode(PathText::withTrailingSlash(folder));
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QList<SearchEntry> entries = findAt(fd, mask, attr);
    ::close(fd);
    return entries;
}

namespace {

// An entry's attributes as a search yields them.
int listedAttributes(int folder, const dirent* entry, bool* isLink) {
    // The listing tells most entries' kind: a look of their own would cost a
    // lookup in a folder that may hold tens of thousands of names. A link's
    // kind is that of its target, and some file systems tell no kind at all.
    int attr = 0;
    switch (entry->d_type) {
    case DT_DIR:
        attr = faDirectory;
        break;
    case DT_REG:
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
        break;
    default:
        return DirectorySearch::attributesAt(folder, QByteArray(entry->d_name), isLink);
    }
    *isLink = false;
    if (isHiddenName(entry->d_name))
        attr |= faHidden;
    return attr;
}

} // namespace

QList<SearchEntry> DirectorySearch::findAt(int folder, const QString& mask, int attr) {
    QList<SearchEntry> entries;
    // The listing takes a descriptor of its own and closes it when done.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return entries;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return entries;
    }
    // A copy of a descriptor shares its position: start from the first entry.
    ::rewinddir(dir);
    const int excluded = (faHidden | faSysFile | faDirectory) & ~attr;
    while (const dirent* de = ::readdir(dir)) {
        const QString name = FileSystem::decode(
            QByteArray::fromRawData(de->d_name, qsizetype(std::strlen(de->d_name))));
        if (!maskMatches(name, mask))
            continue;
        bool link = false;
        const int a = listedAttributes(folder, de, &link);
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
    return fileGetAttrAt(AT_FDCWD, FileSystem::encode(path));
}

int DirectorySearch::fileGetAttrAt(int folder, const QByteArray& name) {
    bool link = false;
    const int attr = attributesAt(folder, name, &link);
    // A dangling link names nothing here.
    struct stat st {};
    if (attr < 0 || (link && ::fstatat(folder, name.constData(), &st, 0) != 0))
        return -1;
    return attr;
}
