// The start-up check of the settings file: a missing or broken file gets the
// default in its place; a broken one is kept aside first; nothing is
// overwritten that could not be kept.
#include "SettingsTestUtil.h"

#include "SettingsFileCheck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace settingstest;

namespace {

// kDefault and kCalibrated are both well-formed and differ. A Good case that wrongly got the
// default would therefore fail the content check.
const char kDefault[] = "<PlexaConfig><Global><port num=\"4872\"/></Global></PlexaConfig>\n";
const char kCalibrated[] =
    "<PlexaConfig><PlexaWorkZorvik><coordinate dotNum=\"4\"/></PlexaWorkZorvik></PlexaConfig>\n";
// 2024-03-05 06:07:08 in local time names the kept copy.
long Moment()
{
    // A fixed local-time moment passed to CheckSettingsFile, so the kept copy's name is known in
    // advance. tm_year counts from 1900 and tm_mon from 0. tm_isdst -1 lets mktime decide daylight
    // saving, so the name matches in any zone.
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 6;
    t.tm_min = 7;
    t.tm_sec = 8;
    t.tm_isdst = -1;
    return static_cast<long>(mktime(&t));
}

} // namespace

TEST(SettingsCheck, ReplacesWhatIsMissingOrBroken)
{
    struct Case {
        const char* what;
        const char* content; // null: no file
        bool viaLink;        // config.xml is a link to the file in data/
        SettingsCheck state;
    } const cases[] = {
        {"a good file", kCalibrated, false, SettingsCheck::Good},
        {"a good linked file", kCalibrated, true, SettingsCheck::Good},
        {"a file cut short", "<PlexaConfig><PlexaWorkZorvik><coordinate dotNum=\"4\"", false,
         SettingsCheck::Replaced},
        {"an empty file", "", false, SettingsCheck::Replaced},
        {"text that is not XML", "dotNum=4 dot0=(1000,500)\n", false, SettingsCheck::Replaced},
        {"a broken linked file", "<PlexaConfig>\0\0\0", true, SettingsCheck::Replaced},
        {"no file", nullptr, false, SettingsCheck::Restored},
        {"a dangling link", nullptr, true, SettingsCheck::Restored},
    };
    // Each case gets its own ScratchDir, so no file or link carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string cfgDir = scratch / "Config";
        const std::string dataDir = scratch / "data";
        ASSERT_EQ(0, mkdir(cfgDir.c_str(), 0755));
        ASSERT_EQ(0, mkdir(dataDir.c_str(), 0775));
        const std::string path = cfgDir + "/config.xml";
        // With a link, the content lives at the target in data/. The checks read the target, and
        // the kept copy's expected name is built from the target path, not the link's.
        const std::string file = c.viaLink ? dataDir + "/config.xml" : path;
        if (c.viaLink) {
            // In the dangling-link case no content is written, so the link points at nothing. The
            // check must treat that like a missing file and restore the default through the link.
            ASSERT_EQ(0, symlink(file.c_str(), path.c_str()));
        }
        if (c.content) {
            WriteText(file, c.content);
            // The explicit 0664 lets the Replaced branch check that the new file took the old
            // file's mode, independent of the umask.
            ASSERT_EQ(0, chmod(file.c_str(), 0664));
        }
        WriteText(cfgDir + "/config.xml.default", kDefault);

        SettingsCheckResult r =
            CheckSettingsFile(path.c_str(), (cfgDir + "/config.xml.default").c_str(), Moment());
        // Compared as ints so a mismatch prints the two states. The result's message is streamed
        // for context.
        EXPECT_EQ(static_cast<int>(c.state), static_cast<int>(r.state)) << r.message;

        // The suffix is Moment() written as year, month and day, a dash, then hour, minute and
        // second.
        const std::string aside = file + ".broken-20240305-060708";
        switch (c.state) {
        case SettingsCheck::Good:
            EXPECT_EQ(c.content, ReadText(file));
            EXPECT_EQ("", r.message);
            break;
        case SettingsCheck::Replaced: {
            EXPECT_EQ(kDefault, ReadText(file));
            EXPECT_EQ(aside, r.keptAs);
            EXPECT_EQ(std::string(c.content), ReadText(aside)) << "the broken file was not kept";
            EXPECT_EQ("**ZQLog**" + path + " is not XML: kept as " + aside +
                          ", the default settings take its place",
                      r.message);
            // stat follows a link, so in the linked case this checks the target's mode.
            struct stat st;
            ASSERT_EQ(0, stat(file.c_str(), &st));
            EXPECT_EQ(0664u, st.st_mode & 0777) << "the new file lost the old one's mode";
            break;
        }
        case SettingsCheck::Restored:
            EXPECT_EQ(kDefault, ReadText(file));
            EXPECT_EQ("**ZQLog**" + path + " was missing: the default settings take its place",
                      r.message);
            break;
        default:
            break;
        }
        // The check must write through the link, never replace the link with a plain file.
        if (c.viaLink) {
            EXPECT_TRUE(IsLink(path)) << "the link was replaced";
        }
    }
}

// A second broken file on the same second gets a name of its own: the first
// kept copy is not overwritten.
TEST(SettingsCheck, KeepsEveryBrokenCopy)
{
    // Both checks below get the same Moment(), so the second kept copy's name collides with the
    // first. It must take the ".1" suffix instead of overwriting.
    ScratchDir scratch;
    const std::string path = scratch / "config.xml";
    const std::string def = scratch / "config.xml.default";
    WriteText(def, kDefault);
    WriteText(path, "first broken");
    ASSERT_EQ(SettingsCheck::Replaced, CheckSettingsFile(path.c_str(), def.c_str(), Moment()).state);
    WriteText(path, "second broken");
    SettingsCheckResult r = CheckSettingsFile(path.c_str(), def.c_str(), Moment());
    ASSERT_EQ(SettingsCheck::Replaced, r.state);
    EXPECT_EQ(path + ".broken-20240305-060708.1", r.keptAs);
    EXPECT_EQ("first broken", ReadText(path + ".broken-20240305-060708"));
    EXPECT_EQ("second broken", ReadText(r.keptAs));
}

// Nothing is lost where the broken file cannot be kept aside or no default
// is at hand: the file stays as it is and the console says why.
TEST(SettingsCheck, LeavesWhatItCannotKeep)
{
    // These cases need a second user to run the check. Without one the test is skipped with the
    // reason given.
    ChildUser user;
    std::string why;
    if (!PickChildUser(&user, &why))
        GTEST_SKIP() << why;
    struct Case {
        const char* what;
        bool dirWritable;
        bool withDefault;
        SettingsCheck state;
        const char* says;
    } const cases[] = {
        {"folder not writable", false, true, SettingsCheck::KeptBroken,
         "is not XML and cannot be kept aside (Permission denied): left as it is"},
        {"no default", true, false, SettingsCheck::NoDefault,
         "is not XML and no default settings are at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string dir = scratch / "Config";
        ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
        const std::string path = dir + "/config.xml";
        const std::string def = scratch / "config.xml.default";
        const std::string broken = "<PlexaConfig><coordinate dot0=\"(1,2)\"";
        WriteText(path, broken);
        if (c.withDefault)
            WriteText(def, kDefault);
        // Under a separate user, the folder's owner decides writability: the user when writable,
        // root otherwise. The file is root's, group-writable for the user, so it stays readable
        // and writable while only the folder differs. Without a separate user, only the
        // non-writable case changes the folder's mode.
        if (user.uid != (uid_t)-1) {
            ASSERT_EQ(0, chown(dir.c_str(), c.dirWritable ? user.uid : 0, user.gid));
            ASSERT_EQ(0, chown(path.c_str(), 0, user.gid));
            ASSERT_EQ(0, chmod(path.c_str(), 0664));
        } else if (!c.dirWritable) {
            ASSERT_EQ(0, chmod(dir.c_str(), 0555));
        }
        const std::string out = scratch / "child.out";
        // The check runs as that user. Its message goes to the captured output and its state
        // becomes the exit code.
        int rc = RunAs(user, out, [&] {
            SettingsCheckResult r = CheckSettingsFile(path.c_str(), def.c_str(), Moment());
            std::printf("%s\n", r.message.c_str());
            return static_cast<int>(r.state);
        });
        EXPECT_EQ(static_cast<int>(c.state), rc);
        EXPECT_NE(std::string::npos, ReadText(out).find(c.says)) << ReadText(out);
        // The broken file must be untouched. A listing of only config.xml shows no partial kept
        // copy or temporary file was left; the default lies outside this folder.
        EXPECT_EQ(broken, ReadText(path));
        EXPECT_EQ("config.xml", ListDir(dir));
    }
}
