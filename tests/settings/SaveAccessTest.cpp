// Saving the settings file as the session's user, who may write the file
// but, depending on the install, not the folder it lies in: the save
// replaces the file atomically where it may, rewrites it in place where it
// may only write the file, and says so on the console when it cannot save.
#include "SettingsTestUtil.h"

#include "CConfigXML.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace settingstest;

namespace {

// Gives the folder and the file the modes of an install where the child's
// user may or may not write them (by group under root, as the package's
// settings group does; by the owner's bits otherwise).
void Arrange(const std::string& dir, const std::string& file, bool dirWritable, bool fileWritable,
             const ChildUser& user)
{
    if (user.uid != (uid_t)-1) {
        ASSERT_EQ(0, chown(dir.c_str(), 0, user.gid));
        ASSERT_EQ(0, chmod(dir.c_str(), dirWritable ? 0775 : 0755));
        ASSERT_EQ(0, chown(file.c_str(), 0, user.gid));
        ASSERT_EQ(0, chmod(file.c_str(), fileWritable ? 0664 : 0644));
    } else {
        ASSERT_EQ(0, chmod(file.c_str(), fileWritable ? 0664 : 0444));
        ASSERT_EQ(0, chmod(dir.c_str(), dirWritable ? 0755 : 0555));
    }
}

struct FileFacts {
    ino_t inode;
    mode_t mode;
    gid_t gid;
};

FileFacts Facts(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_ino, st.st_mode & 07777, st.st_gid};
}

} // namespace

TEST(SettingsSave, AsTheSessionUser)
{
    ChildUser user;
    std::string why;
    if (!PickChildUser(&user, &why))
        GTEST_SKIP() << why;

    struct Case {
        const char* what;
        bool dirWritable;
        bool fileWritable;
        bool viaLink; // the settings path is a link in a writable folder
        bool saves;
        bool inPlace; // the same file (inode) holds the new text
    } const cases[] = {
        {"file writable, folder not", false, true, false, true, true},
        {"linked file writable, its folder not", false, true, true, true, true},
        {"file and folder writable", true, true, false, true, false},
        {"linked file and its folder writable", true, true, true, true, false},
        {"neither writable", false, false, false, false, true},
        {"linked file, neither writable", false, false, true, false, true},
    };
    const std::string shipped = testsupport::ReadFile(testsupport::SourceDir() + "/Config/config.xml");
    ASSERT_FALSE(shipped.empty());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string dataDir = scratch / "data";
        const std::string linkDir = scratch / "home";
        ASSERT_EQ(0, mkdir(dataDir.c_str(), 0755));
        ASSERT_EQ(0, mkdir(linkDir.c_str(), 0755));
        const std::string file = dataDir + "/config.xml";
        WriteText(file, shipped);
        std::string path = file;
        if (c.viaLink) {
            path = linkDir + "/config.xml";
            ASSERT_EQ(0, symlink(file.c_str(), path.c_str()));
        }
        Arrange(dataDir, file, c.dirWritable, c.fileWritable, user);
        const FileFacts before = Facts(file);

        const std::string out = scratch / "child.out";
        int rc = RunAs(user, out, [&] {
            CConfigXML cfg;
            if (!cfg.Open(path.c_str()))
                return 2;
            cfg.WriteInt("PlexaWorkZorvik", "coordinate", "dotNum", 9);
            cfg.WriteAttr("Global", "CurrentRun", "TYPE", "PlexaWorkZorvik");
            return cfg.Save() ? 0 : 1;
        });
        const std::string console = ReadText(out);
        ASSERT_NE(2, rc) << "the child could not read the file";
        EXPECT_EQ(c.saves ? 0 : 1, rc) << console;

        const std::string now = ReadText(file);
        const FileFacts after = Facts(file);
        if (c.saves) {
            EXPECT_NE(std::string::npos, now.find("TYPE=\"PlexaWorkZorvik\"")) << now.substr(0, 300);
            EXPECT_NE(std::string::npos, now.find("dotNum=\"9\""));
            EXPECT_EQ(std::string::npos, console.find("not saved")) << console;
            // A rewrite in place may leave no tail of the longer old text.
            CConfigXML check;
            EXPECT_TRUE(check.Open(file.c_str()));
        } else {
            EXPECT_EQ(shipped, now);
            EXPECT_NE(std::string::npos, console.find("**ZQLog**" + path + " not saved: Permission denied"))
                << console;
        }
        if (c.inPlace)
            EXPECT_EQ(before.inode, after.inode);
        else
            EXPECT_NE(before.inode, after.inode);
        EXPECT_EQ(before.mode, after.mode);
        EXPECT_EQ(before.gid, after.gid) << "the settings' group lost the file";
        EXPECT_EQ("config.xml", ListDir(dataDir)) << "a temporary file was left behind";
        if (c.viaLink) {
            EXPECT_TRUE(IsLink(path)) << "the link was replaced by a file";
        }
    }
}

// A rewrite in place that makes the file shorter cuts it to its new length.
TEST(SettingsSave, InPlaceRewriteDropsTheOldTail)
{
    ChildUser user;
    std::string why;
    if (!PickChildUser(&user, &why))
        GTEST_SKIP() << why;
    ScratchDir scratch;
    const std::string dir = scratch / "data";
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    const std::string file = dir + "/config.xml";
    const std::string padding(4000, ' ');
    WriteText(file, "<PlexaConfig><Global><CurrentRun TYPE=\"" + std::string(200, 'Q') +
                        "\"/></Global>" + padding + "</PlexaConfig>\n");
    Arrange(dir, file, false, true, user);
    int rc = RunAs(user, scratch / "child.out", [&] {
        CConfigXML cfg;
        if (!cfg.Open(file.c_str()))
            return 2;
        cfg.WriteAttr("Global", "CurrentRun", "TYPE", "");
        return cfg.Save() ? 0 : 1;
    });
    ASSERT_EQ(0, rc) << ReadText(scratch / "child.out");
    const std::string now = ReadText(file);
    EXPECT_LT(now.size(), 200u) << now;
    EXPECT_EQ(std::string::npos, now.find('Q'));
    CConfigXML check;
    EXPECT_TRUE(check.Open(file.c_str())) << now;
}
