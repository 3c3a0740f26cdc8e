// Cost of copying a folder's worth of photos: 100 files of 20 MB each, copied
// into an empty folder of the same file system.
//
// BM_CopyFileTo is the file sort's copy (a file without a name, linked under
// its name once whole, never replacing; permissions and time kept);
// BM_CopyFileToThroughBuffer the same where the kernel will not copy (another
// file system). BM_ReadWriteLoop and BM_CopyFileRangeLoop are bare loops over
// the same files with nothing else around them: a buffer of 1 MB, and the
// kernel's copy. Compare "per_file".
//
// BM_CopyDiskImage copies a 1 GiB file holding 4 KiB of data at two places,
// as a virtual machine's disk or a sparse download is; "room" is the blocks
// its copy takes for each block the source takes.
#include "FileSystem.h"
#include "FileTransfer.h"
#include "tovu_FILE.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 100;
constexpr qint64 kFileSize = 20 << 20;

// The sources, made once for every benchmark.
class Sources {
public:
    Sources() {
        std::vector<char> block(1 << 20);
        for (int i = 0; i < kFiles; ++i) {
            for (std::size_t j = 0; j < block.size(); ++j)
                block[j] = char((i * 131 + j * 7) >> 3);
            const int fd =
                ::open(path(i).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            for (qint64 done = 0; fd >= 0 && done < kFileSize; done += qint64(block.size())) {
                if (::write(fd, block.data(), block.size()) != qint64(block.size()))
                    break;
            }
            if (fd >= 0)
                ::close(fd);
        }
        // Each copy starts with nothing left to write back.
        ::sync();
    }
    QByteArray path(int i) const {
        return FileSystem::encode(folder_.path()) + "/IMG_" + QByteArray::number(i) + ".JPG";
    }

private:
    QTemporaryDir folder_;
};

const Sources& sources() {
    static const Sources made;
    return made;
}

using CopyOne = bool (*)(const QByteArray& from, const QByteArray& to);

bool viaCopyFileTo(const QByteArray& from, const QByteArray& to) {
    return CopyFileTo(FileSystem::decode(from), FileSystem::decode(to));
}

bool readWriteLoop(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const auto buffer = std::make_unique_for_overwrite<char[]>(1 << 20);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t n = ::read(in, buffer.get(), 1 << 20);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = FileSystem::writeAll(out, buffer.get(), n) == 0;
    }
    ::close(in);
    ::close(out);
    return ok;
}

bool copyFileRangeLoop(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 4 << 20, 0);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
    }
    ::close(in);
    ::close(out);
    return ok;
}

void copyAll(benchmark::State& state, CopyOne copy) {
    const Sources& from = sources();
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<QTemporaryDir>();
        const QByteArray folder = FileSystem::encode(target->path());
        state.ResumeTiming();
        for (int i = 0; i < kFiles; ++i) {
            if (!copy(from.path(i), folder + "/IMG_" + QByteArray::number(i) + ".JPG")) {
                state.SkipWithError("copy failed");
                break;
            }
        }
        state.PauseTiming();
        target.reset();
        ::sync();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileSize);
    state.counters["per_file"] =
        benchmark::Counter(double(kFiles), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void BM_CopyFileTo(benchmark::State& state) {
    copyAll(state, viaCopyFileTo);
}

void BM_CopyFileToThroughBuffer(benchmark::State& state) {
    const FileTransfer::KernelCopy previous =
        FileTransfer::setKernelCopy([](int, int, qint64) -> qint64 {
            errno = EXDEV;
            return -1;
        });
    copyAll(state, viaCopyFileTo);
    FileTransfer::setKernelCopy(previous);
}

void BM_ReadWriteLoop(benchmark::State& state) {
    copyAll(state, readWriteLoop);
}

void BM_CopyFileRangeLoop(benchmark::State& state) {
    copyAll(state, copyFileRangeLoop);
}

void BM_CopyDiskImage(benchmark::State& state) {
    const QTemporaryDir folder;
    const QByteArray source = FileSystem::encode(folder.path()) + "/disk.img";
    const QByteArray copy = FileSystem::encode(folder.path()) + "/copy.img";
    const int fd = ::open(source.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::vector<char> data(4096, 'd');
    const bool made = fd >= 0 && ::pwrite(fd, data.data(), data.size(), 1 << 20) == 4096 &&
                      ::pwrite(fd, data.data(), data.size(), 700 << 20) == 4096 &&
                      ::ftruncate(fd, qint64(1) << 30) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!made) {
        state.SkipWithError("no source");
        return;
    }
    ::sync();
    struct stat before {};
    struct stat after {};
    for (auto _ : state) {
        if (!viaCopyFileTo(source, copy)) {
            state.SkipWithError("copy failed");
            break;
        }
        state.PauseTiming();
        ::stat(source.constData(), &before);
        ::stat(copy.constData(), &after);
        ::unlink(copy.constData());
        ::sync();
        state.ResumeTiming();
    }
    state.counters["room"] = before.st_blocks > 0 ? double(after.st_blocks) / before.st_blocks : 0;
}

BENCHMARK(BM_CopyFileTo)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFileToThroughBuffer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadWriteLoop)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFileRangeLoop)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyDiskImage)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
