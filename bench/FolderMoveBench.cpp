// Cost of a folder move across file systems: kFiles small files copied from
// a folder of the system's temporary disk to a folder of /dev/shm, each then
// set aside, looked at and removed from the source. "per_file" is the time
// of the whole move for each file. Where /dev/shm is on the same file system,
// the move is a rename and the figure says nothing.
#include "FileSystem.h"
#include "ShellMove.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 1000;

void makeFiles(const QByteArray& folder) {
    if (::mkdir(folder.constData(), 0755) != 0)
        std::abort();
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = folder + "/f" + QByteArray::number(i) + ".jpg";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "bytes", 5) != 5)
            std::abort();
        ::close(fd);
    }
}

void BM_FolderMoveAcross(benchmark::State& state) {
    QTemporaryDir disk;
    QTemporaryDir shm(QStringLiteral("/dev/shm/sortivane-bench-XXXXXX"));
    if (!disk.isValid() || !shm.isValid())
        std::abort();
    ShellMove::setProgressDelay(24 * 3600 * 1000);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray source = FileSystem::encode(disk.path()) + "/s" + QByteArray::number(run);
        const QByteArray target = FileSystem::encode(shm.path()) + "/s" + QByteArray::number(run);
        ++run;
        makeFiles(source);
        state.ResumeTiming();
        if (!ShellMove::move(FileSystem::decode(source), FileSystem::decode(target)))
            std::abort();
    }
    state.counters["per_file"] =
        benchmark::Counter(double(state.iterations()) * kFiles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FolderMoveAcross)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
