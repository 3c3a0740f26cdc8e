/*
 * Builds benchmark material and runs bare versions of the sort's work on it through plain system
 * calls. The make functions fill a folder with camera-named files, album folders, a two-level
 * tree, or earlier journal and trace logs. Each item's last-write time comes from its index, so a
 * given count yields the same spread of years each run. The loops then copy files into year
 * folders and trash the originals (with or without log lines), move folders into year folders, or
 * flatten a tree. entriesIn counts what a folder holds afterwards.
 */
#include "BenchWork.h"

#include "FileSystem.h"
#include "FolderRules.h"
#include "RecycleBin.h"
#include "SortLogs.h"
#include "tovu_DIR.h"
#include "tovu_ini.h"

#include <QDateTime>
#include <QList>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The i-th item's last-write time: spread over ten years, noon local time.
QDateTime lastWrite(int i) {
    // Years cycle every 10 items, months every 120 and days every 3360. For example, i = 123 gives
    // year 2015 + 3, month 1 + 12 % 12 = 1, day 1 + 1 = 2, so 2 January 2018 at noon.
    return QDateTime(QDate(2015 + i % 10, 1 + (i / 10) % 12, 1 + (i / 120) % 28), QTime(12, 0));
}

void setLastWrite(int Fd, int i) {
    // UTIME_OMIT leaves the access time as it is, so only the last-write time is set, in whole
    // seconds.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {time_t(lastWrite(i).toSecsSinceEpoch()), 0}};
    ::futimens(Fd, times);
}

bool writeFile(const QByteArray& Path, int i, const std::vector<char>& Block, qint64 Bytes) {
    // O_EXCL makes a name that already exists fail the call rather than being overwritten, so
    // filling a folder a second time returns false.
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Writes in chunks no larger than the block. For example, 3 MiB with a 1 MiB block takes three
    // writes, and 100 bytes with a 100-byte block takes one.
    for (qint64 left = Bytes; left > 0;) {
        const qint64 n = std::min<qint64>(left, qint64(Block.size()));
        if (FileSystem::writeAll(fd, Block.data(), n) != 0) {
            ::close(fd);
            return false;
        }
        left -= n;
    }
    // Set after the last write, since every write would move the last-write time again.
    setLastWrite(fd, i);
    return ::close(fd) == 0;
}

// The entries of a folder, hidden ones aside, with whether each is a folder.
QList<std::pair<QByteArray, bool>> listFolder(const QByteArray& Dir) {
    QList<std::pair<QByteArray, bool>> names;
    if (DIR* d = ::opendir(Dir.constData())) {
        while (const dirent* e = ::readdir(d)) {
            // A leading dot drops hidden names as well as "." and "..". Whether an entry counts as
            // a folder comes only from the type readdir reports.
            if (e->d_name[0] != '.')
                names.append({QByteArray(e->d_name), e->d_type == DT_DIR});
        }
        ::closedir(d);
    }
    return names;
}

QByteArray yearOf(const struct stat& St) {
    // The year is taken in local time, as tm_year counts from 1900.
    struct tm local {};
    ::localtime_r(&St.st_mtim.tv_sec, &local);
    return QByteArray::number(local.tm_year + 1900);
}

// Copies `from` to the new file `to` in the kernel, keeping its last-write
// time: the least a copy can do.
bool bareCopy(const QByteArray& From, const QByteArray& To) {
    const int in = ::open(From.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::open(To.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    for (off_t left = st.st_size; ok && left > 0;) {
        // The kernel may copy fewer bytes than asked, so the loop goes on until the size read at
        // open is done. A call that copies nothing or fails ends it with ok false.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        ok = n > 0;
        left -= n;
    }
    if (ok) {
        // The source's access and last-write times go to the copy, so its date matches the
        // original.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ::futimens(out, times) == 0;
    }
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

bool appendLine(const QByteArray& Path, const QByteArray& Line) {
    // O_APPEND adds each line at the end, and O_CREAT makes the log on its first line.
    const int fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = FileSystem::writeAll(fd, Line.constData(), Line.size()) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

QString cameraName(int i) {
    // The width is a minimum: 7 gives "IMG_0007.JPG", and 12345 gives "IMG_12345.JPG".
    return QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
}

bool makeFiles(const QString& Folder, int Count, qint64 Bytes) {
    // The block is capped at 1 MiB, so large files are written in pieces rather than from one
    // buffer of their full size.
    std::vector<char> block(size_t(std::min<qint64>(Bytes, 1 << 20)));
    for (int i = 0; i < Count; ++i) {
        // Distinct, non-zero content, so that nothing is sparse or alike.
        std::fill(block.begin(), block.end(), char('A' + i % 26));
        if (!writeFile(FileSystem::encode(Folder + QLatin1Char('/') + cameraName(i)), i, block,
                       Bytes))
            return false;
    }
    return true;
}

bool makeFolders(const QString& Folder, int Count) {
    // Each album holds one 100-byte photo.
    const std::vector<char> block(100, 'F');
    for (int i = 0; i < Count; ++i) {
        const QByteArray dir = FileSystem::encode(
            Folder + QStringLiteral("/Album %1").arg(i, 5, 10, QLatin1Char('0')));
        if (::mkdir(dir.constData(), 0755) != 0 || !writeFile(dir + "/photo.jpg", i, block, 100))
            return false;
        const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The folder's time is set after its photo is made, because creating the file changes the
        // folder's last-write time.
        setLastWrite(fd, i);
        ::close(fd);
    }
    return true;
}

bool makeTree(const QString& Folder, int Count) {
    const std::vector<char> block(100, 'T');
    const QByteArray root = FileSystem::encode(Folder);
    for (int i = 0; i < Count; ++i) {
        // 100 files per leaf and ten leaves per branch. For example, i = 1234 is folder 12, so
        // branch 1, leaf 2, with file "file 1234.txt". The folders are made at each hundredth
        // file; a branch that already exists is ignored.
        const int folder = i / 100;
        const QByteArray parent = root + "/branch " + QByteArray::number(folder / 10);
        const QByteArray dir = parent + "/leaf " + QByteArray::number(folder % 10);
        if (i % 100 == 0) {
            ::mkdir(parent.constData(), 0755);
            if (::mkdir(dir.constData(), 0755) != 0)
                return false;
        }
        if (!writeFile(dir + "/file " + QByteArray::number(i) + ".txt", i, block, 100))
            return false;
    }
    return true;
}

void makeEarlierLogs(const QString& Folder, int Count) {
    // Makes two earlier days of logs. The journal has one section per day listing every name; the
    // trace has one section per name, from the last index down, with each day's target folder.
    // TidyLog is then run on both, as after a sort.
    const QString logs = LogFolderOf(Folder);
    CreateDir(logs);
    const QLocale locale = QLocale::system();
    const QDate earlier[] = {QDate(2023, 2, 1), QDate(2023, 6, 15)};
    QByteArray trace;
    QByteArray journal;
    for (const QDate& day : earlier) {
        journal += "[" + JournalDate(day, locale).toUtf8() + "]\r\n";
        for (int i = 0; i < Count; ++i)
            journal += cameraName(i).toUtf8() + "=.JPG\r\n";
    }
    for (int i = Count - 1; i >= 0; --i) {
        trace += "[" + TraceSection(cameraName(i)).toUtf8() + "]\r\n";
        for (const QDate& day : earlier)
            trace += ShortDate(day, locale).toUtf8() + "=/home/user/Photos/" +
                     QByteArray::number(day.year()) + "\r\n";
    }
    for (const auto& [name, text] : {std::pair{TraceLogName, trace}, {JournalLogName, journal}}) {
        const QByteArray path = FileSystem::encode(logs + name);
        // O_TRUNC replaces any log left by an earlier run.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        FileSystem::writeAll(fd, text.constData(), text.size());
        ::close(fd);
    }
    TidyLog(logs + JournalLogName, false, LogLinks);
    TidyLog(logs + TraceLogName, true, LogLinks);
}

void bareLoop(const QString& Folder) {
    const QByteArray dir = FileSystem::encode(Folder);
    RecycleBin bin;
    RecycleBin::Placed placed;
    QString reason;
    RecycleBin::Refusal refusal = RecycleBin::Refusal::Item;
    // The listing is read whole before the loop, so year folders made during it are never visited.
    for (const auto& [name, isFolder] : listFolder(dir)) {
        const QByteArray path = dir + '/' + name;
        struct stat st {};
        if (isFolder || ::stat(path.constData(), &st) != 0)
            continue;
        const QByteArray target = dir + '/' + yearOf(st);
        ::mkdir(target.constData(), 0755);
        // The original goes to the trash only once its copy stands.
        if (bareCopy(path, target + '/' + name))
            bin.put(path, &placed, &reason, &refusal);
    }
}

void sameWorkLoop(const QString& Folder) {
    const QByteArray dir = FileSystem::encode(Folder);
    const QByteArray logs = dir + "/logs";
    ::mkdir(logs.constData(), 0755);
    // Today's ISO date tags every log line of this run.
    const QByteArray day = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    RecycleBin bin;
    RecycleBin::Placed placed;
    QString reason;
    RecycleBin::Refusal refusal = RecycleBin::Refusal::Item;
    for (const auto& [name, isFolder] : listFolder(dir)) {
        const QByteArray path = dir + '/' + name;
        struct stat st {};
        if (isFolder || ::stat(path.constData(), &st) != 0)
            continue;
        const QByteArray target = dir + '/' + yearOf(st);
        // mkdir -p: the parents are there, the folder may be too.
        ::mkdir(target.constData(), 0755);
        if (!bareCopy(path, target + '/' + name))
            continue;
        // The logs folder is made before the listing, so the walk sees it as a folder and skips
        // it.
        appendLine(logs + "/trace.log", name + ' ' + day + '=' + target + "\r\n");
        appendLine(logs + "/journal.log", day + ' ' + name + "=.JPG\r\n");
        bin.put(path, &placed, &reason, &refusal);
    }
}

void bareFolderLoop(const QString& Folder) {
    const QByteArray dir = FileSystem::encode(Folder);
    for (const auto& [name, isFolder] : listFolder(dir)) {
        const QByteArray path = dir + '/' + name;
        struct stat st {};
        if (!isFolder || ::stat(path.constData(), &st) != 0)
            continue;
        // Each folder goes into the year of its own last-write time. RENAME_NOREPLACE leaves a
        // folder in place when the year folder already holds that name.
        const QByteArray target = dir + '/' + yearOf(st);
        ::mkdir(target.constData(), 0755);
        ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, (target + '/' + name).constData(),
                    RENAME_NOREPLACE);
    }
}

void bareFlattenLoop(const QString& Folder) {
    const QByteArray root = FileSystem::encode(Folder);
    // Only files below the root move up; those already at the root stay. A name the root already
    // holds is left where it is.
    const std::function<void(const QByteArray&)> walk = [&](const QByteArray& Dir) {
        for (const auto& [name, isFolder] : listFolder(Dir)) {
            const QByteArray path = Dir + '/' + name;
            if (isFolder)
                walk(path);
            else if (Dir != root)
                ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, (root + '/' + name).constData(),
                            RENAME_NOREPLACE);
        }
    };
    walk(root);
}

// Counts folders when Folders is true and files otherwise; hidden entries are not counted.
int entriesIn(const QString& Folder, bool Folders) {
    int count = 0;
    for (const auto& [name, isFolder] : listFolder(FileSystem::encode(Folder)))
        count += isFolder == Folders ? 1 : 0;
    return count;
}
