// Cost of writing sort-log entries one by one: each sorted file adds a section
// and a second key to it, so every write lands at the end of the file. The
// time per entry should not grow with the size of the log: compare the
// "per_entry" figure of 2,000 and 20,000 entries.
#include "tovu_ini.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_AppendLogEntries(benchmark::State& state) {
    const int entries = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString log = folder.path() + "/_TRACE.LOG";
        state.ResumeTiming();
        for (int i = 0; i < entries / 2; ++i) {
            const QString section = QStringLiteral("/home/user/photos/2021/05/IMG_%1.jpg").arg(i);
            WriteIniString(section, QStringLiteral("Source"),
                           QStringLiteral("/home/user/photos/IMG_%1.jpg").arg(i), log);
            WriteIniString(section, QStringLiteral("Date"), QStringLiteral("12/05/2021 10:42:07"),
                           log);
        }
        state.PauseTiming();
        folder.remove();
        state.ResumeTiming();
    }
    state.counters["per_entry"] =
        benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

BENCHMARK(BM_AppendLogEntries)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
