// Board-to-screen conversion per point, for the grid sizes the boards use.
// The "allocs" counter is the number of heap allocations per point.
#include "CConversion.h"

#include "AllocCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A conversion on a 1920 x 1080 screen without an X display.
class BenchConversion : public CConversion {
public:
    BenchConversion() : CConversion("PlexaWorkZorvik", "coordinate") {}
    void Load()
    {
        m_nScreenWidth = 1920;
        m_nScreenHeight = 1080;
        Update();
    }
};

// Writes a settings file with a regular cols x rows grid in a temporary
// directory and makes it the working directory.
std::string MakeHome(int cols, int rows)
{
    char tmpl[] = "/tmp/slatewick-bench.XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    const std::string dir = tmpl;
    const std::string cfgDir = dir + "/Config";
    if (mkdir(cfgDir.c_str(), 0755) != 0 || chdir(dir.c_str()) != 0)
        std::abort();
    FILE* f = std::fopen("Config/config.xml", "w");
    std::fprintf(f, "<?xml version=\"1.0\"?><PlexaConfig><PlexaWorkZorvik><coordinate dotNum=\"%d\"",
                 cols * rows);
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j)
            std::fprintf(f, " dot%d=\"(%f,%f)\"", i * rows + j, 1000.0 + 31000.0 * i / (cols - 1),
                         500.0 + 31500.0 * j / (rows - 1) + 40.0 * i);
    std::fprintf(f, "/></PlexaWorkZorvik></PlexaConfig>\n");
    std::fclose(f);
    return dir;
}

void BM_Convert(benchmark::State& state)
{
    const int dots = static_cast<int>(state.range(0));
    const int cols = dots == 4 ? 2 : dots == 9 ? 3 : 5;
    const std::string dir = MakeHome(cols, dots / cols);
    BenchConversion conv;
    conv.Load();
    double pts[64][2];
    for (int k = 0; k < 64; ++k) {
        pts[k][0] = 500.0 + 521.0 * k;
        pts[k][1] = 33000.0 - 509.0 * k;
    }
    int k = 0;
    const long before = testkit::AllocationCount();
    for (auto _ : state) {
        ScreenPoint p = conv.Convert(pts[k]);
        benchmark::DoNotOptimize(p);
        k = (k + 1) & 63;
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(testkit::AllocationCount() - before),
                           benchmark::Counter::kAvgIterations);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace

BENCHMARK(BM_Convert)->Arg(4)->Arg(9)->Arg(20)->Arg(25);

BENCHMARK_MAIN();
