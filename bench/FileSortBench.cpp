// Speed of the file sort, run through the real window offscreen with every box
// answered, against a bare loop that does only the file work a sort cannot
// avoid, in plain system calls (find each file's year, copy it into the year
// folder in the kernel, send the source to the trash).
//
// Scenarios:
//   - 1,000 and 10,000 small files with varied last-write times, logs off and
//     on, and the bare loop;
//   - a next import: 10,000 files whose camera names already have their
//     sections in a tidied "_TRACE.LOG" of earlier sorts;
//   - a camera card: 100 files of 20 MB.
//
// Each run happens in a child process of its own, on a fresh folder and with a
// fresh trash (XDG_DATA_HOME), since the trash slows down as names clash in it.
// The figures go to standard output. Options: --quick (a tenth of the files),
// --repeat N (best of N runs), --only NAME (the one run of that name).
#include "AppControl.h"
#include "CommandLine.h"
#include "DirectorySearch.h"
#include "FileSystem.h"
#include "FolderRules.h"
#include "MessageDialog.h"
#include "RecycleBin.h"
#include "ShellOpen.h"
#include "SortLogs.h"
#include "SortRules.h"
#include "Unit1.h"
#include "tovu_DIR.h"
#include "tovu_ini.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Kind { Sort, Bare, NextImport };

struct Run {
    std::string name;
    Kind kind = Kind::Sort;
    int files = 0;
    qint64 bytes = 0; // size of each file
    bool logs = false;
};

// --- In the child: the folder, the runs ------------------------------------

// Names as a camera writes them, repeating from card to card.
QString cameraName(int i) {
    return QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
}

// The i-th file's last-write time: spread over ten years, noon local time.
QDateTime lastWrite(int i) {
    return QDateTime(QDate(2015 + i % 10, 1 + (i / 10) % 12, 1 + (i / 120) % 28), QTime(12, 0));
}

bool makeFiles(const QString& folder, int count, qint64 bytes) {
    std::vector<char> block(size_t(std::min<qint64>(bytes, 1 << 20)));
    for (int i = 0; i < count; ++i) {
        const QByteArray path = FileSystem::encode(folder + QLatin1Char('/') + cameraName(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        // Distinct, non-zero content, so that nothing is sparse or alike.
        std::fill(block.begin(), block.end(), char('A' + i % 26));
        for (qint64 left = bytes; left > 0;) {
            const qint64 n = std::min<qint64>(left, qint64(block.size()));
            if (FileSystem::writeAll(fd, block.data(), n) != 0) {
                ::close(fd);
                return false;
            }
            left -= n;
        }
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {time_t(lastWrite(i).toSecsSinceEpoch()), 0}};
        ::futimens(fd, times);
        ::close(fd);
    }
    return true;
}

// The logs of two earlier imports of the same names, tidied as a close leaves
// them: in the trace, one section per name with the two earlier dates.
void makeEarlierLogs(const QString& folder, int count) {
    const QString logs = LogFolderOf(folder);
    CreateDir(logs);
    const QLocale locale = QLocale::system();
    const QDate earlier[] = {QDate(2023, 2, 1), QDate(2023, 6, 15)};
    QByteArray trace;
    QByteArray journal;
    for (const QDate& day : earlier) {
        journal += "[" + JournalDate(day, locale).toUtf8() + "]\r\n";
        for (int i = 0; i < count; ++i)
            journal += cameraName(i).toUtf8() + "=.JPG\r\n";
    }
    for (int i = count - 1; i >= 0; --i) {
        trace += "[" + TraceSection(cameraName(i)).toUtf8() + "]\r\n";
        for (const QDate& day : earlier)
            trace += ShortDate(day, locale).toUtf8() + "=/home/user/Photos/" +
                     QByteArray::number(day.year()) + "\r\n";
    }
    for (const auto& [name, text] : {std::pair{TraceLogName, trace}, {JournalLogName, journal}}) {
        const QByteArray path = FileSystem::encode(logs + name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        FileSystem::writeAll(fd, text.constData(), text.size());
        ::close(fd);
    }
    SeparateIniSections(logs + JournalLogName, false, LogLinks);
    SortIniSections(logs + TraceLogName, LogLinks);
    SeparateIniSections(logs + TraceLogName, false, LogLinks);
}

// Copies `from` to the new file `to` in the kernel, keeping its last-write
// time: the least a copy can do.
bool bareCopy(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    for (off_t left = st.st_size; ok && left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        ok = n > 0;
        left -= n;
    }
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ::futimens(out, times) == 0;
    }
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    ::close(in);
    return ok;
}

// What a sort cannot do without, in plain system calls: list the folder, date
// each file, make its year folder, copy it there and send the source to the
// trash (the trash as the program does it).
void bareLoop(const QString& folder) {
    const QByteArray dir = FileSystem::encode(folder);
    QList<QByteArray> names;
    if (DIR* d = ::opendir(dir.constData())) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.')
                names << QByteArray(e->d_name);
        }
        ::closedir(d);
    }
    for (const QByteArray& name : names) {
        const QByteArray path = dir + '/' + name;
        struct stat st {};
        if (::stat(path.constData(), &st) != 0)
            continue;
        struct tm local {};
        ::localtime_r(&st.st_mtim.tv_sec, &local);
        const QByteArray target = dir + '/' + QByteArray::number(local.tm_year + 1900);
        ::mkdir(target.constData(), 0755);
        if (bareCopy(path, target + '/' + name))
            RecycleBin::trash(FileSystem::decode(path), nullptr);
    }
}

// The whole sort as a user starts it on the folder given on the command line,
// with "Année" ticked, from the press of the button to the end of the pass.
double sortInWindow(bool logs) {
    TForm1 window;
    window.show();
    window.chk_MOUCHARD->setChecked(logs);
    QElapsedTimer clock;
    clock.start();
    window.Sortivane->trigger();
    return double(clock.nsecsElapsed()) / 1e9;
}

// The bare loop's time.
double timedBareLoop(const QString& folder) {
    QElapsedTimer clock;
    clock.start();
    bareLoop(folder);
    return double(clock.nsecsElapsed()) / 1e9;
}

// Runs one scenario on `folder`; the seconds it took, or a negative number
// when the run did not sort every file.
double runInChild(const Run& run, const QString& folder) {
    if (!makeFiles(folder, run.files, run.bytes))
        return -1;
    if (run.kind == Kind::NextImport)
        makeEarlierLogs(folder, run.files);
    ::sync();

    int unexpected = 0;
    MessageDialog::setResponder([&unexpected](const DialogRequest& request) {
        if (request.type != mtConfirmation && request.type != mtInformation) {
            ++unexpected;
            std::fprintf(stderr, "unexpected box: %s\n", qPrintable(request.text));
        }
        return int(mrOk);
    });
    ShellOpen::setOpener([](const QString&, QWidget*) {});
    CommandLine::setArguments({QCoreApplication::applicationFilePath(), folder});

    const double seconds = run.kind == Kind::Bare
                               ? timedBareLoop(folder)
                               : sortInWindow(run.logs || run.kind == Kind::NextImport);

    int left = 0;
    for (const SearchEntry& entry : DirectorySearch::find(folder, QStringLiteral("*.*"), 0))
        left += (entry.attr & faDirectory) ? 0 : 1;
    if (left != 0 || unexpected != 0) {
        std::fprintf(stderr, "%s: %d files left, %d unexpected boxes\n", run.name.c_str(), left,
                     unexpected);
        return -1;
    }
    return seconds;
}

// --- In the parent: one child per run ----------------------------------------

double runOnce(const Run& run, int argc, char** argv) {
    char scratch[] = "/tmp/sortivane-bench-XXXXXX";
    if (!::mkdtemp(scratch))
        return -1;
    const std::string root = scratch;
    std::filesystem::create_directories(root + "/work");
    std::filesystem::create_directories(root + "/home/.local/share");
    ::mkdir((root + "/runtime").c_str(), 0700);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        double seconds = -1;
        {
            QApplication app(argc, argv);
            seconds = runInChild(run, QString::fromStdString(root + "/work"));
        }
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &seconds, sizeof seconds);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    double seconds = -1;
    if (::read(pipeFds[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    // The next run starts on a quiet disk, not behind this one's deletions.
    ::sync();
    return seconds;
}

struct Result {
    Run run;
    double seconds = -1;
};

void print(const Result& r) {
    if (r.seconds < 0) {
        std::printf("%-34s %7d   FAILED\n", r.run.name.c_str(), r.run.files);
        return;
    }
    std::printf("%-34s %7d %9.3f s %9.0f files/s %8.3f ms/file\n", r.run.name.c_str(), r.run.files,
                r.seconds, r.run.files / r.seconds, 1000 * r.seconds / r.run.files);
    std::fflush(stdout);
}

const Result* find(const std::vector<Result>& results, const std::string& name) {
    for (const Result& r : results) {
        if (r.run.name == name && r.seconds > 0)
            return &r;
    }
    return nullptr;
}

void ratio(const std::vector<Result>& results, const char* what, const std::string& a,
           const std::string& b, bool perFile, double target) {
    const Result* x = find(results, a);
    const Result* y = find(results, b);
    if (!x || !y)
        return;
    const double value = perFile ? (x->seconds / x->run.files) / (y->seconds / y->run.files)
                                 : x->seconds / y->seconds;
    std::printf("%-58s %6.2fx  (target %.1fx: %s)\n", what, value, target,
                value <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    int scale = 1;
    int repeat = 1;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            scale = 10;
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
    }
    const int small = 1000 / scale;
    const int large = 10000 / scale;
    const int card = 100 / scale;
    const std::string s = std::to_string(small);
    const std::string l = std::to_string(large);
    const std::vector<Run> runs = {
        {"bare loop, " + s, Kind::Bare, small, 100, false},
        {"sort, logs off, " + s, Kind::Sort, small, 100, false},
        {"sort, logs on, " + s, Kind::Sort, small, 100, true},
        {"bare loop, " + l, Kind::Bare, large, 100, false},
        {"sort, logs off, " + l, Kind::Sort, large, 100, false},
        {"sort, logs on, " + l, Kind::Sort, large, 100, true},
        {"next import, logs on, " + l, Kind::NextImport, large, 100, true},
        {"camera card, bare loop", Kind::Bare, card, 20 << 20, false},
        {"camera card, sort, logs on", Kind::Sort, card, 20 << 20, true},
    };

    std::printf("%-34s %7s %11s %15s %16s\n", "run", "files", "time", "speed", "per file");
    std::vector<Result> results;
    for (const Run& run : runs) {
        if (!only.empty() && run.name != only)
            continue;
        Result best{run, -1};
        for (int i = 0; i < repeat; ++i) {
            const double seconds = runOnce(run, argc, argv);
            if (seconds > 0 && (best.seconds < 0 || seconds < best.seconds))
                best.seconds = seconds;
        }
        print(best);
        results.push_back(best);
    }

    std::printf("\n");
    ratio(results, ("sort with logs / bare loop, " + l + " files").c_str(), "sort, logs on, " + l,
          "bare loop, " + l, false, 4.0);
    ratio(results, ("time per file with logs, " + l + " / " + s).c_str(), "sort, logs on, " + l,
          "sort, logs on, " + s, true, 1.5);
    ratio(results, "next import / first sort with logs", "next import, logs on, " + l,
          "sort, logs on, " + l, false, 2.0);
    ratio(results, "camera card: sort / bare loop", "camera card, sort, logs on",
          "camera card, bare loop", false, 1.3);
    return 0;
}
