// The soft-key hit test runs for every report of a board without hardware
// keys: a miss scans all 28 keys.
#include "CSidekeyProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A driver home with one section holding two strips of keys 1000 apart.
std::string MakeHome()
{
    char tmpl[] = "/tmp/slatewick-bench.XXXXXX";
    if (!mkdtemp(tmpl))
        return std::string();
    std::string home = tmpl;
    ::mkdir((home + "/Config").c_str(), 0755);
    std::string keys;
    for (int i = 0; i < 28; ++i) {
        char attr[64];
        std::snprintf(attr, sizeof(attr), " key%d=\"(%d.000000,%d.000000)\"", i,
                      i < 14 ? 100 : 32000, 2000 + (i % 14) * 1000);
        keys += attr;
    }
    std::string xml = "<Config><PlexaWorkZorvik><Flag Enable_Soft_Sidekey=\"1\"/><HOTKEY" + keys +
                      "/></PlexaWorkZorvik></Config>\n";
    FILE* f = std::fopen((home + "/Config/config.xml").c_str(), "w");
    if (!f)
        return std::string();
    std::fputs(xml.c_str(), f);
    std::fclose(f);
    return home;
}

void BM_HitTest(benchmark::State& state)
{
    const std::string home = MakeHome();
    if (home.empty() || chdir(home.c_str()) != 0) {
        state.SkipWithError("cannot make a driver home");
        return;
    }
    CSidekeyProcess keys(false, "PlexaWorkZorvik");
    keys.LoadSettings();
    const int y = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(keys.HitTest(16000, y));
    std::remove((home + "/Config/config.xml").c_str());
    ::rmdir((home + "/Config").c_str());
    ::rmdir(home.c_str());
}

// 16000 lies between the strips: every key is tried.
BENCHMARK(BM_HitTest)->Arg(2000)->Arg(9000);

} // namespace

BENCHMARK_MAIN();
