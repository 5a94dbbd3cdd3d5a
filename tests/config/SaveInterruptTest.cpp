// A save killed at any moment leaves a complete settings file holding either
// the values before or after that save, never a mix or a truncated file.
#include "CConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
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

} // namespace

TEST(ConfigXMLSave, KilledSavesLeaveOldOrNewFile)
{
    TempHome home;
    tinyxml2::XMLDocument shipped;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, shipped.LoadFile(home.ConfigPath().c_str()));
    const int sections = CountSections(shipped);

    std::mt19937 rng(20261211);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int last = -1;
    int next = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        const ino_t before = Inode(home.ConfigPath());
        pid_t pid = StartSaver(home.ConfigPath(), next);
        ASSERT_GT(pid, 0);
        // Once a first save has landed (however slow the start), kill the
        // saver at a random point of the saves that follow.
        for (int i = 0; i < 10000 && Inode(home.ConfigPath()) == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << status;
        int round = RoundInFile(home.ConfigPath(), sections);
        if (HasFailure())
            FAIL() << "after kill " << attempt;
        EXPECT_GE(round, last) << "an older save came back";
        last = round;
        next = (round < 0 ? 0 : round) + 1;
    }
    EXPECT_GT(last, 0) << "no save completed at all";
}
