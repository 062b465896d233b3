#include "support/bench_exit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace t1bench {
namespace {

std::vector<std::function<void()>>& exitWork()
{
    static std::vector<std::function<void()>> work;
    return work;
}

void runExitWork()
{
    std::vector<std::function<void()>>& work = exitWork();
    while (!work.empty()) {
        std::function<void()> done = std::move(work.back());
        work.pop_back();
        done();
    }
}

} // namespace

void atExit(std::function<void()> done)
{
    exitWork().push_back(std::move(done));
}

} // namespace t1bench

// Benchmarks run headless with a QApplication, so fonts, painting and the
// event loop work as they do in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    t1bench::runExitWork();
    return 0;
}
