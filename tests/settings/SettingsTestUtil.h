// Helpers of the settings-file tests: scratch folders with chosen modes, and
// a child process that acts as an ordinary user (not root), as the driver
// does in a user's session.
#ifndef SLATEWICK_SETTINGSTESTUTIL_H
#define SLATEWICK_SETTINGSTESTUTIL_H

#include <sys/types.h>

#include <functional>
#include <string>

namespace settingstest {

// The user and group a root test process becomes in its child; -1 when the
// test runs as an ordinary user already and the child stays that user.
struct ChildUser {
    uid_t uid;
    gid_t gid;
};

// Who the child runs as: nobody/nogroup under root, the test's own user
// otherwise. `why` tells why no ordinary user can be had (then false).
bool PickChildUser(ChildUser* user, std::string* why);

// Runs `body` in a child process as `user`; its standard output goes to
// `outPath`. Returns the child's exit code (body's result), or -1.
int RunAs(const ChildUser& user, const std::string& outPath, const std::function<int()>& body);

// A scratch folder under the system's temporary folder, removed (modes
// restored first) by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
ino_t InodeOf(const std::string& path);
// `path` is there and is a symbolic link (whether or not it leads anywhere).
bool IsLink(const std::string& path);
// Names in `dir`, sorted, "." and ".." left out.
std::string ListDir(const std::string& dir);

} // namespace settingstest

#endif
