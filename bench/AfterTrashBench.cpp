// Cost of the look a file sort takes at each file once it is in the trash,
// before it lets go of it: whether what stands where the trash step placed it
// is the held file, and whether a writer waits on its lease.
//
// BM_Trash sends held files to the trash, as the sort does; BM_TrashAndLook
// does the same and then looks. Compare "per_file": the difference is the
// look's cost. BM_Look is the look alone, on files already in the trash.
// The trash is a private one in a temporary home.
#include "FileSystem.h"
#include "RecycleBin.h"
#include "SourceHold.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 1000;

// A private home, made before the trash is first looked for.
const QTemporaryDir& home() {
    static QTemporaryDir dir;
    static const bool set = [] {
        ::setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
        ::setenv("XDG_DATA_HOME", (dir.path() + "/.local/share").toLocal8Bit().constData(), 1);
        return true;
    }();
    (void)set;
    return dir;
}

// kFiles small files in a fresh folder of the home's file system, held.
std::vector<std::unique_ptr<SourceHold>> heldFiles(const QByteArray& folder,
                                                   std::vector<QByteArray>* paths) {
    ::mkdir(folder.constData(), 0755);
    std::vector<std::unique_ptr<SourceHold>> holds;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = folder + "/f" + QByteArray::number(i) + ".jpg";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "bytes", 5) != 5)
            std::abort();
        ::close(fd);
        paths->push_back(path);
    }
    for (const QByteArray& path : *paths)
        holds.push_back(std::make_unique<SourceHold>(SourceHold::take(path)));
    return holds;
}

bool lookAfter(SourceHold& hold, const RecycleBin::Placed& placed) {
    struct stat now {};
    return RecycleBin::statOf(placed, &now) == 0 && now.st_dev == hold.status().st_dev &&
           now.st_ino == hold.status().st_ino && !hold.writerWaiting();
}

void run(benchmark::State& state, bool trash, bool look) {
    const QByteArray root = FileSystem::encode(home().path());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QByteArray> paths;
        auto holds = heldFiles(root + "/round" + QByteArray::number(round++), &paths);
        RecycleBin bin;
        std::vector<RecycleBin::Placed> placed(kFiles);
        QString reason;
        RecycleBin::Refusal refusal = RecycleBin::Refusal::Item;
        if (!trash) {
            for (int i = 0; i < kFiles; ++i)
                bin.put(paths[size_t(i)], &placed[size_t(i)], &reason, &refusal);
        }
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            if (trash && bin.put(paths[size_t(i)], &placed[size_t(i)], &reason, &refusal) != 0)
                state.SkipWithError("the trash refused a file");
            if (look && !lookAfter(*holds[size_t(i)], placed[size_t(i)]))
                state.SkipWithError("a held file was not found in the trash");
        }
    }
    state.counters["per_file"] =
        benchmark::Counter(double(state.iterations()) * kFiles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Trash(benchmark::State& state) {
    run(state, true, false);
}
void BM_TrashAndLook(benchmark::State& state) {
    run(state, true, true);
}
void BM_Look(benchmark::State& state) {
    run(state, false, true);
}

} // namespace

BENCHMARK(BM_Trash)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TrashAndLook)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Look)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
