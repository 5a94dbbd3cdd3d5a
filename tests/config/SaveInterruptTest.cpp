// A save killed at any moment leaves a complete settings file holding either
// the values before or after that save, never a mix or a truncated file; the
// fresh files of killed saves are removed by a later save, so they do not
// pile up beside the settings file.
#include "CConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::TempHome;

namespace {

pid_t StartSaver(const std::string& path, int first)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::string from = std::to_string(first);
        execl(CONFIG_SAVE_LOOP, CONFIG_SAVE_LOOP, path.c_str(), from.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

ino_t Inode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int CountSections(tinyxml2::XMLDocument& doc)
{
    int n = 0;
    for (auto* s = doc.RootElement()->FirstChildElement(); s; s = s->NextSiblingElement())
        ++n;
    return n;
}

// The save round the file holds (-1 for the untouched shipped file); fails
// the test when the file is not one complete save.
int RoundInFile(const std::string& path, int sections)
{
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(tinyxml2::XML_SUCCESS, doc.LoadFile(path.c_str())) << "file does not parse";
    if (doc.Error() || !doc.RootElement())
        return -2;
    EXPECT_EQ(sections, CountSections(doc));
    const char* run = doc.RootElement()->FirstChildElement("Global")
                          ->FirstChildElement("CurrentRun")->Attribute("TYPE");
    int round = -1;
    if (run && *run) {
        EXPECT_EQ(1, std::sscanf(run, "run%d", &round)) << run;
    }
    const auto* coord = doc.RootElement()->FirstChildElement("PlexaWorkZorvik")
                            ->FirstChildElement("coordinate");
    if (round >= 0) {
        char want[64];
        std::snprintf(want, sizeof want, "(%d.000000,%d.000000)", round, round);
        for (int i = 0; i < 25; ++i) {
            std::string name = "dot" + std::to_string(i);
            const char* v = coord->Attribute(name.c_str());
            EXPECT_STREQ(want, v ? v : "") << name << " in round " << round;
        }
    } else {
        EXPECT_STREQ("(1000.000000,500.000000)", coord->Attribute("dot0"));
    }
    return round;
}

// The fresh files of saves beside the settings file (".config.xml.XXXXXX").
std::vector<std::string> Temps(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(".config.xml.", 0) == 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Kills a saver once its first save has landed and a random part of the
// saves after it has run; returns the round the file holds.
int KillSaverAtRandom(TempHome& home, int next, std::mt19937& rng, int sections)
{
    std::uniform_int_distribution<int> delayUs(0, 20000);
    const ino_t before = Inode(home.ConfigPath());
    pid_t pid = StartSaver(home.ConfigPath(), next);
    EXPECT_GT(pid, 0);
    for (int i = 0; i < 10000 && Inode(home.ConfigPath()) == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << status;
    return RoundInFile(home.ConfigPath(), sections);
}

} // namespace

TEST(ConfigXMLSave, KilledSavesLeaveOldOrNewFile)
{
    TempHome home;
    tinyxml2::XMLDocument shipped;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, shipped.LoadFile(home.ConfigPath().c_str()));
    const int sections = CountSections(shipped);

    std::mt19937 rng(20261211);
    int last = -1;
    int next = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        int round = KillSaverAtRandom(home, next, rng, sections);
        if (HasFailure())
            FAIL() << "after kill " << attempt;
        EXPECT_GE(round, last) << "an older save came back";
        last = round;
        next = (round < 0 ? 0 : round) + 1;
    }
    EXPECT_GT(last, 0) << "no save completed at all";

    // The fresh files those kills cut off are gone after the next save once
    // they are old enough to be surely abandoned; only the last kill's own
    // may remain.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    KillSaverAtRandom(home, next, rng, sections);
    EXPECT_LE(Temps(home.Path() + "/Config").size(), 1u);
}

// Which fresh files a save removes: only those of the save's own name
// pattern that are old enough and that no process holds (a save in progress
// holds its file locked).
TEST(ConfigXMLSave, RemovesOnlyAbandonedFreshFiles)
{
    struct Case {
        const char* name;
        int ageSeconds;
        bool locked;
        bool removed;
    };
    const Case cases[] = {
        {".config.xml.aB3dE9", 10, false, true},   // a killed save's file
        {".config.xml.yOuNg1", 0, false, false},   // may be a save just begun
        {".config.xml.hElD42", 10, true, false},   // a save being written
        {".config.xml.long-name", 10, false, false}, // not a save's name
        {"config.xml.broken-20260101-000000", 10, false, false},
    };
    TempHome home;
    const std::string dir = home.Path() + "/Config";
    std::vector<int> held;
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(1, write(fd, "<", 1));
        timeval times[2];
        gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= c.ageSeconds;
        times[1] = times[0];
        ASSERT_EQ(0, utimes(path.c_str(), times));
        if (c.locked) {
            ASSERT_EQ(0, flock(fd, LOCK_EX));
            held.push_back(fd);
        } else {
            close(fd);
        }
    }
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(home.ConfigPath().c_str()));
    ASSERT_TRUE(cfg.Save());
    cfg.Close();
    for (const Case& c : cases) {
        struct stat st;
        const bool gone = stat((dir + "/" + c.name).c_str(), &st) != 0;
        EXPECT_EQ(c.removed, gone) << c.name;
    }
    for (int fd : held)
        close(fd);
    // The save's own fresh file became the settings file.
    EXPECT_EQ(Temps(dir).size(), 3u) << "the young, the held and the long name stay";
}
