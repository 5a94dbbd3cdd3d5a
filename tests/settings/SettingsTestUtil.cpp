/*
 * Gives the settings tests a child process that can run as another user, a scratch folder that
 * child can reach, and small file helpers. PickChildUser is called first to fill a ChildUser.
 * RunAs then forks, sends the child's standard output to a file, switches the child to that user
 * and returns the exit code of the body. ScratchDir makes its folder readable by others, and its
 * destructor gives the owner full rights again before deleting the folder.
 */
#include "SettingsTestUtil.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace settingstest {

bool PickChildUser(ChildUser* user, std::string* why)
{
    // A non-root test needs no switch, so -1 in both ids tells RunAs to leave the child's identity
    // alone.
    if (geteuid() != 0) {
        user->uid = (uid_t)-1;
        user->gid = (gid_t)-1;
        return true;
    }
    // Root may write anything: the child becomes nobody/nogroup. Check that
    // this process may change its user at all (not so in some containers).
    pid_t pid = fork();
    if (pid == 0) {
        gid_t g = 65534;
        // The order matters: once setuid has dropped root, setgroups and setgid would no longer be
        // allowed. The probe exits 0 only if all three calls succeed.
        _exit(setgroups(1, &g) == 0 && setgid(65534) == 0 && setuid(65534) == 0 ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait, a death by signal or a nonzero exit all count as having no
    // right to switch.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = "running as root without the right to become another user (setuid): "
               "no ordinary user to test with";
        return false;
    }
    user->uid = 65534;
    user->gid = 65534;
    return true;
}

int RunAs(const ChildUser& user, const std::string& outPath, const std::function<int()>& body)
{
    // Flushing before fork stops buffered output from being written twice, once by each process.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The child exits with 90 if its output file cannot be opened, and with 91 if the user
        // switch fails. In both cases the body never runs.
        if (!std::freopen(outPath.c_str(), "w", stdout))
            _exit(90);
        if (user.uid != (uid_t)-1) {
            gid_t g = user.gid;
            if (setgroups(1, &g) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
                _exit(91);
        }
        int rc = body();
        std::fflush(stdout);
        // _exit skips the exit handlers and static destructors of the forked copy, which is why
        // stdout is flushed by hand just above.
        _exit(rc);
    }
    int status = 0;
    // A child killed by a signal gives -1, the same as a failed wait.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

ScratchDir::ScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/slatewick-settings.XXXXXX";
    // mkdtemp fills in the XXXXXX inside tmpl. If it fails, m_path stays empty and the destructor
    // does nothing.
    if (mkdtemp(&tmpl[0]))
        m_path = tmpl;
    // Another user (the child) must reach the files inside.
    chmod(m_path.c_str(), 0755);
}

ScratchDir::~ScratchDir()
{
    if (m_path.empty())
        return;
    // Tests may leave folders without write or search rights, and rm -rf could not go into those,
    // so the owner's rights are restored first.
    std::string cmd = "chmod -R u+rwx '" + m_path + "' 2>/dev/null; rm -rf '" + m_path + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ino_t InodeOf(const std::string& path)
{
    struct stat st;
    // Returns 0 when stat fails.
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool IsLink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

} // namespace settingstest
