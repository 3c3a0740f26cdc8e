// Cost of one sort-log entry in a trace that a close has already tidied (its
// sections sorted and spaced). A user's next import brings files named like
// the earlier ones (IMG_00001...), so each entry is a new key of a section in
// the middle of the file, which must be rewritten; an entry of a new name adds
// a section at the end, which is appended. Both are written as the file sort
// writes them, without the device flush.
//
// Compare the "per_write" figures: of 1,000 and 10,000 sections; of a write
// into an earlier section and an appended section; and of the write into an
// earlier section and BM_CopyAndRename, which only copies the file's bytes
// with the new line into a temporary file and renames it over the trace (the
// part of a rewrite that no bookkeeping can save).
#include "tovu_ini.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString sectionName(int i) {
    return QStringLiteral("IMG_%1").arg(i, 5, 10, QLatin1Char('0'));
}

const QString kToday = QStringLiteral("07/03/2024");
const QString kTarget = QStringLiteral("/home/user/Photos/2024/03/07");

// A trace of `sections` files, each sorted on two earlier days, tidied as a
// close leaves it.
QString makeTrace(const QTemporaryDir& folder, int sections) {
    const QString path = folder.path() + QStringLiteral("/_TRACE.LOG");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int i = sections; i >= 1; --i) {
        file.write(QStringLiteral("[%1]\r\n01/03/2024=/home/user/Photos/2024/03/01\r\n"
                                  "15/06/2024=/home/user/Photos/2024/06/15\r\n")
                       .arg(sectionName(i))
                       .toUtf8());
    }
    file.close();
    SortIniSections(path);
    SeparateIniSections(path, false);
    return path;
}

void setPerWrite(benchmark::State& state, int writes) {
    state.counters["per_write"] =
        benchmark::Counter(double(writes), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

IniDurability durabilityOf(const benchmark::State& state) {
    return state.range(1) == 0 ? IniDurability::Written : IniDurability::Flushed;
}

// The file sort walks its list from the last row up.
// Writes one new key into each of the sections `last` down to `first` of a
// fresh trace of `state.range(0)` sections, timing the writes only.
void writeSections(benchmark::State& state, int last, int first) {
    const int sections = int(state.range(0));
    const IniDurability durability = durabilityOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString trace = makeTrace(folder, sections);
        state.ResumeTiming();
        for (int i = last; i >= first; --i)
            WriteIniString(sectionName(i), kToday, kTarget, trace, durability);
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
    setPerWrite(state, sections);
}

void BM_WriteIntoEarlierSections(benchmark::State& state) {
    const int sections = int(state.range(0));
    writeSections(state, sections, 1);
}

void BM_AppendNewSections(benchmark::State& state) {
    const int sections = int(state.range(0));
    writeSections(state, 2 * sections, sections + 1);
}

// The same growth of the file as BM_WriteIntoEarlierSections, done by hand:
// a copy of the bytes around the new line, a temporary file, a rename.
void BM_CopyAndRename(benchmark::State& state) {
    const int sections = int(state.range(0));
    const QByteArray line = (kToday + u'=' + kTarget + QStringLiteral("\r\n")).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString trace = makeTrace(folder, sections);
        QFile file(trace);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        file.close();
        const QByteArray target = QFile::encodeName(trace);
        const QByteArray temp = target + ".tmp";
        state.ResumeTiming();
        for (int i = sections; i >= 1; --i) {
            // Where the new line goes matters little to the copy: the middle.
            const qsizetype at = bytes.indexOf('\n', bytes.size() / 2) + 1;
            QByteArray out;
            out.reserve(bytes.size() + line.size());
            out.append(bytes.constData(), at);
            out.append(line);
            out.append(bytes.constData() + at, bytes.size() - at);
            const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, out.constData(), size_t(out.size())) != out.size() ||
                ::close(fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
                state.SkipWithError("write failed");
                break;
            }
            bytes = std::move(out);
        }
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
    setPerWrite(state, sections);
}

// Second argument: 0 for Written, 1 for Flushed.
BENCHMARK(BM_WriteIntoEarlierSections)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AppendNewSections)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CopyAndRename)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
