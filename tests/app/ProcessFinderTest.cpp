// Finding processes by their executable's name in /proc.
#include "AppTestUtil.h"
#include "CPlexaApp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <unistd.h>

TEST(ProcessFinder, MatchesTheProgramName)
{
    // Adding this test's pid keeps the name unique, so no unrelated process matches it.
    const std::string name = "SwkProbe" + std::to_string(getpid());
    std::string lower = name;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The child runs under a directory path, so matches must come from the part after the last
    // "/".
    const pid_t withPath = apptest::SpawnNamed("/opt/some/" + name, 30);
    ASSERT_GT(withPath, 0);

    struct {
        std::string query;
        bool caseSensitive;
        bool found;
    } const cases[] = {
        {name, true, true},
        {name, false, true},
        {lower, true, false}, // differs in letter case only
        {lower, false, true},
        {name.substr(0, name.size() - 1), false, false}, // a prefix is no match
        {name + "x", false, false},
        {"dir/" + name, true, false}, // only the part after the last "/"
    };
    for (const auto& c : cases) {
        // -1 means no process matched. The case-sensitive flag decides whether "swkprobe…" may
        // match "SwkProbe…".
        int pid = FindProcessByName(c.query.c_str(), c.caseSensitive);
        if (c.found)
            EXPECT_EQ(withPath, pid) << c.query << " " << c.caseSensitive;
        else
            EXPECT_EQ(-1, pid) << c.query << " " << c.caseSensitive;
    }
    apptest::KillAndReap(withPath);
    // After KillAndReap the child is gone from /proc, so the same query now finds nothing.
    EXPECT_EQ(-1, FindProcessByName(name.c_str(), true));

    // A bare program name (no directory) is found as well.
    const pid_t bare = apptest::SpawnNamed(name, 30);
    // Without any directory, the whole argv0 is the program name that gets compared.
    EXPECT_EQ(bare, FindProcessByName(name.c_str(), true));
    apptest::KillAndReap(bare);
}

TEST(ProcessFinder, CompanionIsFoundByItsExactName)
{
    CPlexaApp& app = wxGetApp();
    // This precondition holds because a companion already running would make every check below
    // meaningless.
    ASSERT_FALSE(app.IsCompanionRunning()) << "a companion process already runs here";
    // This name differs from the companion's only in letter case, so it must not count.
    const pid_t other = apptest::SpawnNamed("/usr/bin/zqwbsw", 30);
    EXPECT_FALSE(app.IsCompanionRunning());
    apptest::KillAndReap(other);

    const pid_t companion = apptest::SpawnNamed("/usr/share/Tavlo_Software/ZQWBSW", 30);
    EXPECT_TRUE(app.IsCompanionRunning());
    apptest::KillAndReap(companion);
    // Once the companion is reaped, the check reports false again.
    EXPECT_FALSE(app.IsCompanionRunning());
}
