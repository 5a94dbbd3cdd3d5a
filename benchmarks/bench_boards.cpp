// Every board class's per-report path, from the raw bytes a board sends to
// the pointer injector's primitives (a counting injector, no X request), with
// the driver's console to /dev/null: one benchmark per registered virtual
// board that a class of this build serves, playing strokes (landing, 40
// drags, lift) built by the board's own encoder; on a multi-touch board also
// with two contacts. "allocs" is heap allocations per report (expected 0),
// "moves" pointer moves per report.
//
// BM_ReportLine is the per-report console line alone (64 bytes in hex, one
// flushed write), to /dev/null and to a regular file.
#include "AllocCounter.h"
#include "BoardPath.h"

#include "BoardTypes.h"
#include "CPlexaWorkBase.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <memory>
#include <string>

namespace {

void BM_BoardReport(benchmark::State& state, const vusb::BoardType* board, int contacts)
{
    perfkit::BoardPath path(*board);
    if (!path.Bound()) {
        state.SkipWithError("the board class could not be bound");
        return;
    }
    const std::vector<vusb::Bytes> stroke = path.Stroke(40, contacts);
    for (const vusb::Bytes& r : stroke)
        path.Feed(r);
    const long before = testkit::AllocationCount();
    const long movesBefore = path.Mouse().Moves();
    size_t k = 0;
    for (auto _ : state) {
        path.Feed(stroke[k]);
        if (++k == stroke.size())
            k = 0;
    }
    const auto perReport = benchmark::Counter::kAvgIterations;
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(testkit::AllocationCount() - before), perReport);
    state.counters["moves"] =
        benchmark::Counter(static_cast<double>(path.Mouse().Moves() - movesBefore), perReport);
}

// The console line of a report as the board classes print it.
class LinePrinter : public CPlexaWorkBase {
public:
    static void Print(const unsigned char* data) { PrintReport(data, 64, 2); }
    int GetPacketKind() override { return 0; }
    bool ParsePacket() override { return false; }
};

void BM_ReportLine(benchmark::State& state, const char* target)
{
    std::fflush(stdout);
    const int saved = dup(1);
    char path[] = "/tmp/slatewick-bench-line.XXXXXX";
    const int fd = target ? mkstemp(path) : open("/dev/null", O_WRONLY);
    dup2(fd, 1);
    unsigned char report[64];
    for (int i = 0; i < 64; ++i)
        report[i] = static_cast<unsigned char>(i * 37);
    for (auto _ : state)
        LinePrinter::Print(report);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    if (target)
        unlink(path);
}

} // namespace

int main(int argc, char** argv)
{
    if (!perfkit::StartFramework()) {
        std::fprintf(stderr, "cannot start the framework (is DISPLAY set?)\n");
        return 2;
    }
    for (const vusb::BoardType* b : perfkit::BoardsWithClass()) {
        benchmark::RegisterBenchmark(("BM_BoardReport/" + b->name).c_str(), BM_BoardReport, b, 1);
        if (b->features & vusb::FEATURE_MULTI_TOUCH)
            benchmark::RegisterBenchmark(("BM_BoardReport/" + b->name + "/2contacts").c_str(),
                                         BM_BoardReport, b, 2);
    }
    benchmark::RegisterBenchmark("BM_ReportLine/devnull", BM_ReportLine, nullptr);
    benchmark::RegisterBenchmark("BM_ReportLine/file", BM_ReportLine, "file");
    benchmark::Initialize(&argc, argv);
    // The driver's own lines go to /dev/null; the results to the standard
    // output the program was given.
    std::cout.flush();
    const int console = perfkit::ConsoleToNull();
    __gnu_cxx::stdio_filebuf<char> buffer(dup(console), std::ios::out);
    std::ostream results(&buffer);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&results);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    results.flush();
    perfkit::RestoreConsole(console);
    benchmark::Shutdown();
    return 0;
}
