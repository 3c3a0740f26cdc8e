// Cost of the tidy a close gives the trace ("_TRACE.LOG"): its sections sorted,
// then spaced. Two cases on a trace of 300,000 sections:
//   - Unchanged: the trace as the last close left it, nothing sorted since, as
//     when the window is opened and closed again;
//   - Appended: the last close's trace with 100 new sections at its end, as a
//     sort of 100 files leaves it.
// Each iteration times one close's tidy of a fresh copy of the trace; the
// "peak_MB" counter is the process's high-water resident size at the end.
#include "tovu_ini.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

QByteArray sectionOf(int i) {
    return QStringLiteral("[IMG_%1]\r\n01/03/2024=/home/user/Photos/2024/03/01\r\n")
        .arg(i, 6, 10, QLatin1Char('0'))
        .toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes, bool append = false) {
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

// As the close runs it.
void closeTidy(const QString& trace) {
    TidyLog(trace, true, LinkRule::NotAtFileNorFolder);
}

void BM_CloseTidy(benchmark::State& state) {
    const int sections = int(state.range(0));
    const bool appended = state.range(1) != 0;
    QByteArray untidy;
    for (int i = sections; i >= 1; --i)
        untidy += sectionOf(i);
    QByteArray added;
    for (int i = sections + 1; i <= sections + 100; ++i)
        added += sectionOf(i);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString trace = folder.path() + QStringLiteral("/_TRACE.LOG");
        if (!writeFile(trace, untidy)) {
            state.SkipWithError("cannot write the trace");
            break;
        }
        closeTidy(trace);
        if (appended && !writeFile(trace, added, true)) {
            state.SkipWithError("cannot append to the trace");
            break;
        }
        state.ResumeTiming();
        closeTidy(trace);
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// Second argument: 0 unchanged since the last close, 1 with sections appended.
BENCHMARK(BM_CloseTidy)
    ->Args({300000, 0})
    ->Args({300000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
