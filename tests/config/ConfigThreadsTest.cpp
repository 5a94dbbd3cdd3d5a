// Several threads using their own settings objects on one file at once: every
// load sees a complete file, and each writer's last save is in a file that a
// later load reads back.
#include "CConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using testsupport::TempHome;

TEST(ConfigXMLThreads, ConcurrentLoadsAndSaves)
{
    TempHome home;
    const std::string path = home.ConfigPath();
    const int kWriters = 3, kReaders = 2, kRounds = 40;
    std::atomic<int> failedOpens{0}, failedReads{0}, failedSaves{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            const std::string attr = "t" + std::to_string(w);
            for (int r = 1; r <= kRounds; ++r) {
                CConfigXML cfg;
                if (!cfg.Open(path.c_str())) {
                    ++failedOpens;
                    continue;
                }
                cfg.WriteInt("PlexaWorkZorvik", "Flag", attr.c_str(), r);
                if (!cfg.Save())
                    ++failedSaves;
                cfg.Close();
            }
        });
    }
    for (int k = 0; k < kReaders; ++k) {
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                CConfigXML cfg;
                int port = 0;
                if (!cfg.Open(path.c_str()))
                    ++failedOpens;
                else if (!cfg.ReadInt("Global", "port", "num", &port, 0) || port != 4869)
                    ++failedReads;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failedOpens.load());
    EXPECT_EQ(0, failedReads.load());
    EXPECT_EQ(0, failedSaves.load());

    // Writers overwrite each other's changes (each saves its own copy), but
    // the file is whole and holds the last saver's final round.
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(path.c_str()));
    int found = 0;
    for (int w = 0; w < kWriters; ++w) {
        int v = -1;
        cfg.ReadInt("PlexaWorkZorvik", "Flag", ("t" + std::to_string(w)).c_str(), &v, -1);
        EXPECT_LE(v, kRounds);
        found += v == kRounds;
    }
    EXPECT_GE(found, 1);
}
