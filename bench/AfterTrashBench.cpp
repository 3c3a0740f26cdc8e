// Cost of the look a file sort takes at each file once it is in the trash,
// before it lets go of it: where the held file stands now, whether that is in
// a trash, and whether a writer waits on its lease.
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
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 1000;

// A private home, made before GIO reads where the trash is.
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
                                                   std::vector<QString>* paths) {
    ::mkdir(folder.constData(), 0755);
    std::vector<std::unique_ptr<SourceHold>> holds;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = folder + "/f" + QByteArray::number(i) + ".jpg";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "bytes", 5) != 5)
            std::abort();
        ::close(fd);
        paths->push_back(FileSystem::decode(path));
    }
    for (const QString& path : *paths)
        holds.push_back(std::make_unique<SourceHold>(SourceHold::take(FileSystem::encode(path))));
    return holds;
}

bool lookAfter(SourceHold& hold) {
    const std::optional<QByteArray> place = hold.placeNow();
    return place && RecycleBin::isTrashedPath(*place) && !hold.writerWaiting();
}

void run(benchmark::State& state, bool trash, bool look) {
    const QByteArray root = FileSystem::encode(home().path());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QString> paths;
        auto holds = heldFiles(root + "/round" + QByteArray::number(round++), &paths);
        if (!trash) {
            for (const QString& path : paths)
                RecycleBin::trash(path, nullptr);
        }
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            if (trash && !RecycleBin::trash(paths[size_t(i)], nullptr))
                state.SkipWithError("the trash refused a file");
            if (look && !lookAfter(*holds[size_t(i)]))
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
