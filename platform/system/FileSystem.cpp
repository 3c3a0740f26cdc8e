/*
 * Maps between path text and the exact bytes the system uses, and offers small file calls that
 * work on those bytes. decode turns each byte that starts no well-formed UTF-8 sequence into a
 * lone surrogate U+DC80..U+DCFF, and encode writes that surrogate back as the byte, so decode
 * followed by encode gives the same bytes. displayName replaces such surrogates when a name is
 * shown. The file calls report errno values, 0 on success, or nullopt/false, and never throw.
 */
#include "FileSystem.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stray byte b (0x80..0xFF) is carried as U+DC00 + b, so U+DC80..U+DCFF.
constexpr char16_t kStrayBase = 0xDC00;

bool isStrayCode(char16_t c) {
    return c >= kStrayBase + 0x80 && c <= kStrayBase + 0xFF;
}

bool isContinuation(uchar b) {
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts `bytes` and the code
// point it stands for; 0 when it starts none. Overlong forms, encoded
// surrogates, codes above U+10FFFF and cut sequences are not well formed.
int sequenceAt(const uchar* bytes, qsizetype left, char32_t* code) {
    const uchar lead = bytes[0];
    int length = 0;
    char32_t value = 0;
    // low and high narrow the second byte to rule out overlongs, surrogates and codes past
    // U+10FFFF: after E0 it must be A0..BF, after ED 80..9F, after F0 90..BF, after F4 80..8F.
    uchar low = 0x80; // the range allowed for the second byte
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // left is tested before bytes[1] is read, so a sequence cut off at the end reads nothing past
    // the buffer.
    if (left < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(bytes[i]))
            return 0;
        // For E2 82 AC, value goes 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    *code = value;
    return length;
}

void appendUtf8(QByteArray* out, char32_t code) {
    if (code < 0x80) {
        out->append(char(code));
    } else if (code < 0x800) {
        out->append(char(0xC0 | (code >> 6)));
        out->append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->append(char(0xE0 | (code >> 12)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    } else {
        out->append(char(0xF0 | (code >> 18)));
        out->append(char(0x80 | ((code >> 12) & 0x3F)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    }
}

// The process's current folder, or empty when the system cannot tell it.
QString currentFolder() {
    // getcwd fails with ERANGE when the buffer is too short, so the buffer doubles from PATH_MAX
    // until the path fits.
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return FileSystem::decode(QByteArray(buffer.constData()));
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

// A surrogate pair becomes one four-byte code point, a stray code becomes its single byte, and any
// other unit becomes its UTF-8. U+DCE9 gives the byte 0xE9.
QByteArray FileSystem::encode(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = path[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && path[i + 1].isLowSurrogate()) {
            appendUtf8(&bytes, QChar::surrogateToUcs4(c, path[i + 1].unicode()));
            ++i;
        } else if (isStrayCode(c)) {
            bytes.append(char(c - kStrayBase));
        } else {
            appendUtf8(&bytes, c);
        }
    }
    return bytes;
}

// Each byte that starts no valid sequence becomes one stray code, and decoding goes on at the next
// byte. C3 28 gives U+DCC3 and then '('.
QString FileSystem::decode(const QByteArray& path) {
    // Most names are plain ASCII, whose bytes are their characters: one
    // conversion of the whole run rather than a look at each byte.
    if (std::all_of(path.cbegin(), path.cend(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(path);
    QString text;
    text.reserve(path.size());
    const auto* bytes = reinterpret_cast<const uchar*>(path.constData());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            text.append(QChar(char16_t(bytes[i])));
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = sequenceAt(bytes + i, size - i, &code);
        if (length == 0) {
            text.append(QChar(char16_t(kStrayBase + bytes[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

// Each lone surrogate, stray codes included, becomes U+FFFD one for one, so the length stays the
// same. Valid pairs are skipped whole.
QString FileSystem::displayName(const QString& path) {
    // Read from `path`, so that a name with nothing to replace shares its
    // characters rather than being copied.
    QString shown = path;
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < size && path[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

// Adds the current folder in front of a relative path, then drops '.' and empty parts and folds
// each '..' into the part before it. The disk is never consulted, so '/a/b/../c' gives '/a/c' even
// when b is a link. '/..' gives '/'. When the current folder is unknown, '../x' stays '../x'.
QString FileSystem::absolutePath(const QString& path) {
    QString full = path;
    if (!path.startsWith(QLatin1Char('/'))) {
        const QString base = currentFolder();
        if (!base.isEmpty())
            full = base + QLatin1Char('/') + path;
    }
    const bool absolute = full.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else if (!absolute)
                kept.append(part);
            continue;
        }
        kept.append(part);
    }
    const QString joined = kept.join(QLatin1Char('/'));
    return absolute ? QLatin1Char('/') + joined : joined;
}

// Percent-encodes the path's bytes and keeps the slashes, so bytes that are not UTF-8 survive in
// the URL. pathOfFileUrl undoes this.
QUrl FileSystem::fileUrl(const QString& path) {
    return QUrl::fromEncoded("file://" + encode(absolutePath(path)).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

QString FileSystem::pathOfFileUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    const QString path =
        decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    // A host names a shared folder, written as such paths are.
    const QString host = url.host();
    if (host.isEmpty())
        return path;
    return QStringLiteral("//") + host +
           (path.isEmpty() || path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           path;
}

// Works on the text only, with trailing slashes dropped first: 'a/b/' gives 'a', 'x' gives '.',
// and '/x' and '/' both give '/'.
QByteArray FileSystem::parentOf(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return p.left(slash);
}

// 'a/b/' gives 'b', a bare name gives itself, and '/' gives an empty name.
QByteArray FileSystem::nameOf(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.mid(p.lastIndexOf('/') + 1);
}

// Needs the same inode, the same last name and the same parent folder, with the parents compared
// through links. Two hard links in one folder therefore differ, while 'a/x' and 'l/x' are the same
// when l links to a.
bool FileSystem::sameEntry(const QByteArray& a, const QByteArray& b) {
    struct stat sa {};
    struct stat sb {};
    if (::lstat(a.constData(), &sa) != 0 || ::lstat(b.constData(), &sb) != 0)
        return false;
    if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino || nameOf(a) != nameOf(b))
        return false;
    struct stat pa {};
    struct stat pb {};
    if (::stat(parentOf(a).constData(), &pa) != 0 || ::stat(parentOf(b).constData(), &pb) != 0)
        return false;
    return pa.st_dev == pb.st_dev && pa.st_ino == pb.st_ino;
}

// When stat fails, as it does for a dangling link, lstat gives the link's own time. Nanoseconds
// are cut down to whole milliseconds.
std::optional<qint64> FileSystem::lastWriteMSecs(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 && ::lstat(path.constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

QString FileSystem::reason(int error) {
    if (error == SourceChanged)
        return QStringLiteral("le fichier a changé pendant sa copie");
    if (error == SourceInUse)
        return QStringLiteral("le fichier est en cours d'écriture par un autre programme");
    if (error == NoRandomName)
        return QStringLiteral("le système n'a pas fourni de nombres au hasard pour un nom caché");
    // Any code other than the program's three is taken as an errno value.
    return qt_error_string(error);
}

// Makes the missing folders from the top down by recursing on parentOf. An existing folder, or a
// link to one, counts as success, and an existing file gives EEXIST.
int FileSystem::makePath(const QByteArray& folder) {
    QByteArray path = folder;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : EEXIST;
    if (errno != ENOENT)
        return errno;
    const QByteArray parent = parentOf(path);
    // parentOf returns its own input only for '/' and '.', which ends the recursion.
    if (parent != path) {
        if (const int error = makePath(parent))
            return error;
    }
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    // Someone else may have made it meanwhile.
    if (error == EEXIST && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return error;
}

// Only the last folder is checked without following links. The parents come from makePath, and a
// link at the last name gives ELOOP once mkdir has reported EEXIST.
int FileSystem::makePathNoFollow(const QByteArray& folder) {
    QByteArray path = folder;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const QByteArray parent = parentOf(path);
    if (parent != path) {
        if (const int error = makePath(parent))
            return error;
    }
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    struct stat st {};
    if (error != EEXIST || ::lstat(path.constData(), &st) != 0)
        return error;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    return S_ISDIR(st.st_mode) ? 0 : EEXIST;
}

bool FileSystem::isRegularFile(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int FileSystem::readLink(const QByteArray& path, QByteArray* target) {
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
    if (n < 0)
        return errno;
    // readlink adds no NUL and cuts a long target off without saying so. A result that fills the
    // whole buffer may have been cut, so it gives ENAMETOOLONG.
    if (n >= buffer.size())
        return ENAMETOOLONG;
    *target = buffer.left(n);
    return 0;
}

// Keeps writing after short writes and EINTR until every byte is out. Returns 0 or the errno of
// the failed write.
int FileSystem::writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

namespace {

constexpr char kCheckSeparator = '-';
constexpr qsizetype kCheckSize = 8;

QByteArray checkOf(QByteArrayView head) {
    return QCryptographicHash::hash(head, QCryptographicHash::Sha256).toHex().left(kCheckSize);
}

bool isRandomLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

int FileSystem::checkedName(QByteArrayView prefix, qsizetype run, QByteArray* name) {
    QByteArray letters;
    if (const int error = randomLetters(run, &letters))
        return error;
    const QByteArray head = prefix.toByteArray() + letters;
    *name = head + kCheckSeparator + checkOf(head);
    return 0;
}

bool FileSystem::isCheckedName(QByteArrayView name, QByteArrayView prefix, qsizetype run) {
    const qsizetype headSize = prefix.size() + run;
    if (name.size() != headSize + 1 + kCheckSize || !name.startsWith(prefix))
        return false;
    const QByteArrayView letters = name.sliced(prefix.size(), run);
    // Only names of that exact length, with lowercase letters or digits in the run and a matching
    // check, pass. Any other name of that shape matches its check with a chance of about 1 in
    // 2^32.
    return std::all_of(letters.begin(), letters.end(), isRandomLetter) &&
           name.at(headSize) == kCheckSeparator &&
           name.sliced(headSize + 1) == checkOf(name.first(headSize));
}

int FileSystem::randomLetters(qsizetype count, QByteArray* letters) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kCount = sizeof(kLetters) - 1;
    // Bytes beyond the last whole round of the letters are drawn again.
    constexpr unsigned kFair = 256 / kCount * kCount;
    letters->clear();
    unsigned char bytes[32];
    while (letters->size() < count) {
        // A short read simply uses the bytes it got. Any error other than EINTR returns its errno,
        // and a count of 0 or less returns at once with no letters.
        const ssize_t n = ::getrandom(bytes, sizeof bytes, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t i = 0; i < n && letters->size() < count; ++i) {
            // kFair is 252. Bytes 0..251 give each of the 36 letters exactly 7 values, and bytes
            // 252..255 are skipped.
            if (bytes[i] < kFair)
                letters->append(kLetters[bytes[i] % kCount]);
        }
    }
    return 0;
}
