// Speed of the sorts and the flatten, run through the real window offscreen
// with every box answered, each against a loop in plain system calls that
// does the work it cannot avoid.
//
// Scenarios:
//   - 1,000 and 10,000 small files with varied last-write times, logs off and
//     on, against the bare loop (find each file's year, copy it into the year
//     folder in the kernel, send the source to the trash) and, with logs on,
//     against the same work done by a plain loop (stat, mkdir -p, the copy,
//     the trash, a line appended to each of two logs);
//   - a next import: 10,000 files whose camera names already have their
//     sections in a tidied "_TRACE.LOG" of earlier sorts;
//   - a camera card: 100 files of 20 MB;
//   - the folder sort of 2,000 sub-folders, logs on, against a loop of mkdir
//     and renameat2;
//   - the flatten of 10,000 files in a tree of 100 folders, against a loop of
//     renames.
//
// Each run is a process of its own, on a fresh folder made before it starts
// and with a fresh trash and home (XDG_DATA_HOME, HOME), since the trash slows
// down as names clash in it; the folders go when every run is done (a bench
// cut short leaves its sortivane-bench-* behind). The file sort with logs on also runs under
// "strace -f -c" at both sizes: the difference of the two counts per file is
// the system calls each sorted file costs. The peak memory of each run is its
// process's high-water resident size; the growth per file is the difference
// between the two sizes. The figures go to standard output. Options: --quick
// (a tenth of the items), --repeat N (best of N runs), --only NAME (the run of
// that name; may be given again), --no-strace, --scratch DIR (the runs'
// folders made in DIR rather than /tmp: a tmpfs such as /dev/shm leaves the
// disk's own pace out of the ratios).
#include "BenchWork.h"
#include "CommandLine.h"
#include "DirectorySearch.h"
#include "MessageDialog.h"
#include "ShellOpen.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Kind { Sort, Bare, NextImport, SameWork, FolderSort, BareFolders, Flatten, BareFlatten };

struct Run {
    std::string name;
    Kind kind = Kind::Sort;
    int items = 0;
    qint64 bytes = 100; // size of each file
    bool logs = false;
    bool traced = false; // under strace, for its system calls
};

// --- In the child: one run on a folder made beforehand -----------------------

// For a run whose system calls are counted: where the child tells that its
// window is up, and where it waits for the count to start.
int readyFd = -1;
int goFd = -1;

// Lets the counting start right before the pass, so that it counts the pass
// alone and not the window's start.
void awaitCount() {
    if (goFd < 0)
        return;
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    const double ready = -2;
    char go = 0;
    if (::write(readyFd, &ready, sizeof ready) != sizeof ready || ::read(goFd, &go, 1) != 1)
        std::fprintf(stderr, "no word from the counter\n");
}

// The whole pass as a user starts it on the folder given on the command line,
// from the press of the button to the end of the pass.
double inWindow(Kind kind, bool logs) {
    TForm1 window;
    window.show();
    window.chk_MOUCHARD->setChecked(logs);
    window.chk_ABC->setChecked(false);
    window.chk_A->setChecked(true);
    window.chk_M->setChecked(false);
    window.chk_D->setChecked(false);
    QAction* action = window.Sortivane;
    if (kind == Kind::FolderSort)
        window.PageControl_Fichiers->setCurrentIndex(1);
    if (kind == Kind::Flatten) {
        // Started from its own page, which the flatten leaves for the sort's.
        window.PageControl_Range->setCurrentIndex(1);
        action = window.DeSortivane;
    }
    // A user presses the button of a window already drawn: its first paint is
    // no part of the pass.
    QApplication::processEvents();
    awaitCount();
    QElapsedTimer clock;
    clock.start();
    action->trigger();
    return double(clock.nsecsElapsed()) / 1e9;
}

double timed(void (*loop)(const QString&), const QString& folder) {
    awaitCount();
    QElapsedTimer clock;
    clock.start();
    loop(folder);
    return double(clock.nsecsElapsed()) / 1e9;
}

// Whether the run left the folder as a whole pass leaves it.
bool finished(Kind kind, const QString& folder, int items) {
    switch (kind) {
    case Kind::FolderSort:
    case Kind::BareFolders:
        // Only the year folders and the log folder stand.
        return entriesIn(folder, true) <= 11;
    case Kind::Flatten:
    case Kind::BareFlatten:
        return entriesIn(folder, false) == items;
    default:
        return entriesIn(folder, false) == 0;
    }
}

double runInChild(Kind kind, int items, bool logs, const QString& folder) {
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

    double seconds = -1;
    switch (kind) {
    case Kind::Bare:
        seconds = timed(bareLoop, folder);
        break;
    case Kind::SameWork:
        seconds = timed(sameWorkLoop, folder);
        break;
    case Kind::BareFolders:
        seconds = timed(bareFolderLoop, folder);
        break;
    case Kind::BareFlatten:
        seconds = timed(bareFlattenLoop, folder);
        break;
    default:
        seconds = inWindow(kind, logs);
        break;
    }
    if (!finished(kind, folder, items) || unexpected != 0) {
        std::fprintf(stderr, "run did not finish (%d unexpected boxes)\n", unexpected);
        return -1;
    }
    return seconds;
}

// The offscreen platform's notes on each window shown are no news here.
void quietOffscreen(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (!message.contains(QLatin1String("propagateSizeHints")))
        std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "",
                     qPrintable(message));
}

int childMain(char** argv) {
    // --child KIND ITEMS LOGS FOLDER FD GOFD
    const Kind kind = Kind(std::atoi(argv[2]));
    const int items = std::atoi(argv[3]);
    const bool logs = std::atoi(argv[4]) != 0;
    const QString folder = QString::fromLocal8Bit(argv[5]);
    const int fd = std::atoi(argv[6]);
    readyFd = fd;
    goFd = std::atoi(argv[7]);
    double seconds = -1;
    qInstallMessageHandler(quietOffscreen);
    {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        seconds = runInChild(kind, items, logs, folder);
    }
    [[maybe_unused]] const ssize_t n = ::write(fd, &seconds, sizeof seconds);
    return 0;
}

// --- In the parent: one process per run --------------------------------------

struct Result {
    Run run;
    double seconds = -1;
    long peakKiB = 0;
    std::map<std::string, long> calls; // by system call, "total" included
};

bool prepare(const Run& run, const QString& folder) {
    switch (run.kind) {
    case Kind::FolderSort:
    case Kind::BareFolders:
        return makeFolders(folder, run.items);
    case Kind::Flatten:
    case Kind::BareFlatten:
        return makeTree(folder, run.items);
    case Kind::NextImport:
        if (!makeFiles(folder, run.items, run.bytes))
            return false;
        makeEarlierLogs(folder, run.items);
        return true;
    default:
        return makeFiles(folder, run.items, run.bytes);
    }
}

// The counts of "strace -c": one line per call, its number in the fourth
// column (the fifth, errors, may be empty), and a "total" line.
std::map<std::string, long> readCalls(const std::string& file) {
    std::map<std::string, long> calls;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.size() < 5 || !std::isdigit(static_cast<unsigned char>(w[0][0])))
            continue;
        calls[w.back()] = std::atol(w[3].c_str());
    }
    return calls;
}

// Once the child's window is up, "strace -f -c" attached to every thread of
// it; returns once the count runs. Its pid, or -1.
pid_t startCount(pid_t child, int readyFd, const std::string& out) {
    double ready = 0;
    if (::read(readyFd, &ready, sizeof ready) != sizeof ready)
        return -1;
    const std::string notes = out + ".notes";
    const pid_t counter = ::fork();
    if (counter == 0) {
        const int err = ::open(notes.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(err, STDERR_FILENO);
        const std::string pid = std::to_string(child);
        ::execlp("strace", "strace", "-f", "-c", "-o", out.c_str(), "-p", pid.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // strace notes each thread it has attached to; the others follow the
    // first at once.
    for (int waited = 0; waited < 10000; waited += 20) {
        std::ifstream in(notes);
        const std::string said((std::istreambuf_iterator<char>(in)), {});
        if (said.find("attached") != std::string::npos) {
            ::usleep(300000);
            return counter;
        }
        ::usleep(20000);
    }
    ::kill(counter, SIGKILL);
    ::waitpid(counter, nullptr, 0);
    return -1;
}

// Where the runs' folders are made.
std::string& scratchParent() {
    static std::string parent = "/tmp";
    return parent;
}

std::vector<std::string>& finishedRoots() {
    static std::vector<std::string> roots;
    return roots;
}

void removeFinishedRoots() {
    std::error_code ignored;
    for (const std::string& root : finishedRoots())
        std::filesystem::remove_all(root, ignored);
    finishedRoots().clear();
}

Result runOnce(const Run& run, const char* self) {
    Result result{run, -1, 0, {}};
    std::string scratch = scratchParent() + "/sortivane-bench-XXXXXX";
    if (!::mkdtemp(scratch.data()))
        return result;
    const std::string root = scratch;
    const std::string work = root + "/work";
    const std::string traceOut = root + "/strace.txt";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(root + "/home/.local/share");
    ::mkdir((root + "/runtime").c_str(), 0700);
    if (prepare(run, QString::fromStdString(work))) {
        ::sync();
        int pipeFds[2];
        int goFds[2] = {-1, -1};
        if (::pipe(pipeFds) == 0 && (!run.traced || ::pipe(goFds) == 0)) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(pipeFds[0]);
                if (run.traced)
                    ::close(goFds[1]);
                ::setenv("HOME", (root + "/home").c_str(), 1);
                ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
                ::setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
                ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
                const std::string kind = std::to_string(int(run.kind));
                const std::string items = std::to_string(run.items);
                const std::string fd = std::to_string(pipeFds[1]);
                const std::string go = std::to_string(goFds[0]);
                const char* args[] = {
                    self,         "--child",  kind.c_str(), items.c_str(), run.logs ? "1" : "0",
                    work.c_str(), fd.c_str(), go.c_str(),   nullptr};
                ::execv(self, const_cast<char* const*>(args));
                std::perror(self);
                ::_exit(127);
            }
            ::close(pipeFds[1]);
            pid_t counter = -1;
            if (run.traced) {
                ::close(goFds[0]);
                counter = startCount(child, pipeFds[0], traceOut);
                const char go = 'g';
                if (counter < 0 || ::write(goFds[1], &go, 1) != 1)
                    ::kill(child, SIGKILL);
                ::close(goFds[1]);
            }
            if (::read(pipeFds[0], &result.seconds, sizeof result.seconds) != sizeof result.seconds)
                result.seconds = -1;
            ::close(pipeFds[0]);
            int status = 0;
            struct rusage usage {};
            ::wait4(child, &status, 0, &usage);
            result.peakKiB = usage.ru_maxrss;
            if (counter > 0) {
                ::waitpid(counter, &status, 0);
                result.calls = readCalls(traceOut);
            }
        }
    }
    // Removed once every run is done: on a file system that passes over the
    // inodes freed in the last minutes when it makes a file (ext4 without a
    // journal), a run made right after another's removal would pay for it in
    // every file it makes. The camera card frees few inodes, and its copies
    // would fill the disk.
    if (run.items > 100) {
        finishedRoots().push_back(root);
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ::sync();
    return result;
}

void print(const Result& r) {
    if (r.seconds < 0) {
        std::printf("%-34s %7d   FAILED\n", r.run.name.c_str(), r.run.items);
        return;
    }
    if (r.run.traced) {
        std::printf("%-34s %7d %11ld system calls\n", r.run.name.c_str(), r.run.items,
                    r.calls.count("total") ? r.calls.at("total") : 0L);
    } else {
        std::printf("%-34s %7d %9.3f s %8.3f ms/item %7ld MB peak\n", r.run.name.c_str(),
                    r.run.items, r.seconds, 1000 * r.seconds / r.run.items, r.peakKiB / 1024);
    }
    std::fflush(stdout);
}

const Result* find(const std::vector<Result>& results, const std::string& name) {
    for (const Result& r : results) {
        if (r.run.name == name && r.seconds > 0)
            return &r;
    }
    return nullptr;
}

void verdict(const char* what, double value, const char* unit, double target) {
    std::printf("%-58s %8.2f%s (target %.1f%s: %s)\n", what, value, unit, target, unit,
                value <= target ? "met" : "MISSED");
}

void ratio(const std::vector<Result>& results, const std::string& what, const std::string& a,
           const std::string& b, bool perItem, double target) {
    const Result* x = find(results, a);
    const Result* y = find(results, b);
    if (!x || !y)
        return;
    const double value = perItem ? (x->seconds / x->run.items) / (y->seconds / y->run.items)
                                 : x->seconds / y->seconds;
    verdict(what.c_str(), value, "x", target);
}

// The difference between two runs of different sizes, per item.
double perItem(const Result& small, const Result& large, long a, long b) {
    return double(b - a) / double(large.run.items - small.run.items);
}

void growth(const std::vector<Result>& results, const std::string& what, const std::string& a,
            const std::string& b, double targetKiB) {
    const Result* x = find(results, a);
    const Result* y = find(results, b);
    if (!x || !y)
        return;
    const double value = perItem(*x, *y, x->peakKiB, y->peakKiB);
    verdict(what.c_str(), value, " KiB", targetKiB);
}

void callsPerFile(const std::vector<Result>& results, const std::string& what, const std::string& a,
                  const std::string& b, double target) {
    const Result* x = find(results, a);
    const Result* y = find(results, b);
    if (!x || !y || !x->calls.count("total") || !y->calls.count("total"))
        return;
    const double total = perItem(*x, *y, x->calls.at("total"), y->calls.at("total"));
    if (target > 0)
        verdict(what.c_str(), total, "", target);
    else
        std::printf("%-58s %8.2f\n", what.c_str(), total);
    // The calls that make up most of it.
    std::vector<std::pair<double, std::string>> each;
    for (const auto& [call, count] : y->calls) {
        if (call == "total")
            continue;
        const long before = x->calls.count(call) ? x->calls.at(call) : 0;
        each.push_back({perItem(*x, *y, before, count), call});
    }
    std::sort(each.rbegin(), each.rend());
    std::printf("    ");
    for (size_t i = 0; i < each.size() && i < 12; ++i)
        std::printf("%s %.1f  ", each[i].second.c_str(), each[i].first);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 8 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argv);

    int scale = 1;
    int repeat = 1;
    bool strace = true;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            scale = 10;
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--scratch") == 0 && i + 1 < argc)
            scratchParent() = argv[++i];
        else if (std::strcmp(argv[i], "--no-strace") == 0)
            strace = false;
    }
    if (strace && std::system("strace -V >/dev/null 2>&1") != 0) {
        std::printf("strace is not installed: no count of system calls\n");
        strace = false;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    const int small = 1000 / scale;
    const int large = 10000 / scale;
    const int card = 100 / scale;
    const int folders = 2000 / scale;
    const std::string s = std::to_string(small);
    const std::string l = std::to_string(large);
    const std::string f = std::to_string(folders);
    std::vector<Run> runs = {
        {"bare loop, " + s, Kind::Bare, small},
        {"same-work loop, " + s, Kind::SameWork, small},
        {"sort, logs off, " + s, Kind::Sort, small},
        {"sort, logs on, " + s, Kind::Sort, small, 100, true},
        {"bare loop, " + l, Kind::Bare, large},
        {"same-work loop, " + l, Kind::SameWork, large},
        {"sort, logs off, " + l, Kind::Sort, large},
        {"sort, logs on, " + l, Kind::Sort, large, 100, true},
        {"next import, logs on, " + l, Kind::NextImport, large, 100, true},
        {"camera card, bare loop", Kind::Bare, card, 20 << 20},
        {"camera card, sort, logs on", Kind::Sort, card, 20 << 20, true},
        {"folder loop, " + f, Kind::BareFolders, folders},
        {"folder sort, logs on, " + f, Kind::FolderSort, folders, 100, true},
        {"rename loop, " + l, Kind::BareFlatten, large},
        {"flatten, " + l, Kind::Flatten, large},
    };
    if (strace) {
        for (const int n : {small, large}) {
            const std::string size = std::to_string(n);
            runs.push_back({"strace: sort, logs on, " + size, Kind::Sort, n, 100, true, true});
            runs.push_back(
                {"strace: same-work loop, " + size, Kind::SameWork, n, 100, false, true});
        }
    }

    std::printf("%-34s %7s %11s %16s %12s\n", "run", "items", "time", "per item", "memory");
    std::vector<Result> results;
    for (const Run& run : runs) {
        if (!only.empty() && std::find(only.begin(), only.end(), run.name) == only.end())
            continue;
        Result best{run, -1, 0, {}};
        for (int i = 0; i < (run.traced ? 1 : repeat); ++i) {
            const Result r = runOnce(run, self.c_str());
            if (r.seconds > 0 && (best.seconds < 0 || r.seconds < best.seconds))
                best = r;
        }
        print(best);
        results.push_back(best);
    }

    removeFinishedRoots();

    std::printf("\n");
    ratio(results, "sort with logs / same-work loop, " + l + " files", "sort, logs on, " + l,
          "same-work loop, " + l, false, 2.0);
    ratio(results, "sort with logs / same-work loop, " + s + " files", "sort, logs on, " + s,
          "same-work loop, " + s, false, 2.0);
    ratio(results, "sort with logs / bare loop, " + l + " files", "sort, logs on, " + l,
          "bare loop, " + l, false, 4.0);
    ratio(results, "time per file with logs, " + l + " / " + s, "sort, logs on, " + l,
          "sort, logs on, " + s, true, 1.5);
    ratio(results, "next import / first sort with logs", "next import, logs on, " + l,
          "sort, logs on, " + l, false, 2.0);
    ratio(results, "camera card: sort / bare loop", "camera card, sort, logs on",
          "camera card, bare loop", false, 1.3);
    ratio(results, "folder sort / folder loop, " + f + " folders", "folder sort, logs on, " + f,
          "folder loop, " + f, false, 5.0);
    ratio(results, "flatten / rename loop, " + l + " files", "flatten, " + l, "rename loop, " + l,
          false, 3.0);
    callsPerFile(results, "system calls per file, sort with logs", "strace: sort, logs on, " + s,
                 "strace: sort, logs on, " + l, 40);
    callsPerFile(results, "system calls per file, same-work loop", "strace: same-work loop, " + s,
                 "strace: same-work loop, " + l, 0);
    growth(results, "peak memory per file, sort with logs, " + s + " to " + l,
           "sort, logs on, " + s, "sort, logs on, " + l, 1.0);
    return 0;
}
