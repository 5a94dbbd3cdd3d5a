// Start-up check of the settings file.
#include "SettingsFileCheck.h"

#include "CConfigXML.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Why(int err)
{
    return std::strerror(err);
}

// Uses `err` to tell a missing file (ENOENT) from one that exists but cannot be read. On success
// `err` is 0.
bool ReadWholeFile(const std::string& path, std::string* out, int* err)
{
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) {
        *err = errno;
        return false;
    }
    char buf[8192];
    size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
        out->append(buf, n);
    bool ok = !std::ferror(fp);
    *err = ok ? 0 : errno;
    std::fclose(fp);
    return ok;
}

bool IsXmlDocument(const std::string& text)
{
    tinyxml2::XMLDocument doc;
    // A parse with no root element counts as broken too.
    return doc.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS && doc.RootElement();
}

// Creates `path` (which must not exist) with `text`, mode `mode` and, where
// the process may, group `gid`.
bool CreateWith(const std::string& path, const std::string& text, mode_t mode, gid_t gid, int* err)
{
    // O_EXCL makes creation fail if anything already sits at `path`. The file stays 0600 until its
    // text is written, and then fchmod sets `mode` untouched by the umask.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    if (gid != (gid_t)-1 && fchown(fd, (uid_t)-1, gid) != 0) {
        // Not a member of that group: the file keeps the process's group.
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A write cut short by a signal is retried. A write of 0 bytes or an error ends the loop
        // with ok false.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    *err = ok ? 0 : errno;
    // A failing close also fails the whole call. Any failure unlinks the file, which O_EXCL
    // guarantees this call created, so no partial settings file is left.
    ok = (close(fd) == 0) && ok;
    if (!ok)
        unlink(path.c_str());
    return ok;
}

std::string AsideName(const std::string& target, long now)
{
    time_t t = static_cast<time_t>(now);
    struct tm tmv;
    localtime_r(&t, &tmv);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tmv);
    std::string base = target + ".broken-" + stamp;
    std::string name = base;
    struct stat st;
    // Adds .1, .2 and so on while the name is taken, for example target.broken-STAMP then
    // target.broken-STAMP.1. lstat makes even a dangling link count as taken.
    for (int i = 1; lstat(name.c_str(), &st) == 0; ++i)
        name = base + "." + std::to_string(i);
    return name;
}

} // namespace

SettingsCheckResult CheckSettingsFile(const char* path, const char* defaultPath, long now)
{
    SettingsCheckResult r{SettingsCheck::Good, "", ""};
    const std::string shown = path;
    std::string target = ConfigLinkTarget(path);
    // `target` is where `path` leads after symbolic links, so the check and any rename act on the
    // real file.
    if (!target.empty() && target[0] != '/') {
        // Named in full on the console, so the user finds the kept copy.
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            target = std::string(cwd) + "/" + target;
    }

    std::string text;
    int err = 0;
    bool exists = ReadWholeFile(target, &text, &err);
    // ENOENT means missing, which can be restored. Any other read error leaves the file alone.
    if (!exists && err != ENOENT) {
        r.state = SettingsCheck::Unreadable;
        r.message = "**ZQLog**" + shown + " cannot be read (" + Why(err) +
                    "): left as it is, the driver uses its defaults";
        return r;
    }
    if (exists && IsXmlDocument(text))
        return r;
    if (exists) {
        // Another program (the companion software) may be rewriting it at
        // this moment: judge it only after the reader's own retries.
        CConfigXML cfg;
        if (cfg.Open(target.c_str()))
            return r;
        // If the file vanished during the retries, it is handled as missing, so no aside copy is
        // attempted.
        if (!ReadWholeFile(target, &text, &err) && err == ENOENT)
            exists = false;
    }

    std::string defaults;
    int derr = 0;
    // An unreadable or non-XML default stops everything. A missing settings file then gets no
    // message, and a broken one gets a message.
    if (!ReadWholeFile(defaultPath, &defaults, &derr) || !IsXmlDocument(defaults)) {
        r.state = SettingsCheck::NoDefault;
        if (exists)
            r.message = "**ZQLog**" + shown + " is not XML and no default settings are at " +
                        defaultPath + ": left as it is, the driver uses its defaults";
        return r;
    }

    // The new file gets the mode and group of the one it replaces; a missing
    // one is writable by the group when its folder is.
    mode_t mode = 0644;
    gid_t gid = (gid_t)-1;
    struct stat st;
    if (exists && stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 0777;
        gid = st.st_gid;
    } else {
        // For "/a/b/config.xml" this gives "/a/b". A name without a slash, or one at the root,
        // gives "", and the mode then stays 0644.
        std::string dir = target.substr(0, target.rfind('/') == std::string::npos ? 0 : target.rfind('/'));
        if (!dir.empty() && stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IWGRP))
            mode = 0664;
    }

    if (exists) {
        const std::string aside = AsideName(target, now);
        // The broken file is moved out first, because CreateWith refuses to write over an existing
        // path.
        if (rename(target.c_str(), aside.c_str()) != 0) {
            r.state = SettingsCheck::KeptBroken;
            r.message = "**ZQLog**" + shown + " is not XML and cannot be kept aside (" +
                        Why(errno) + "): left as it is, the driver uses its defaults";
            return r;
        }
        if (!CreateWith(target, defaults, mode, gid, &err)) {
            // Put the user's file back rather than leave none.
            if (rename(aside.c_str(), target.c_str()) != 0) {
            }
            r.state = SettingsCheck::Failed;
            r.message = "**ZQLog**" + shown + " is not XML and the default settings cannot be written (" +
                        Why(err) + "): left as it is, the driver uses its defaults";
            return r;
        }
        r.state = SettingsCheck::Replaced;
        r.keptAs = aside;
        r.message = "**ZQLog**" + shown + " is not XML: kept as " + aside +
                    ", the default settings take its place";
        return r;
    }

    // A missing file goes straight to creation with the mode chosen above and no group.
    if (!CreateWith(target, defaults, mode, gid, &err)) {
        r.state = SettingsCheck::Failed;
        r.message = "**ZQLog**" + shown + " is missing and the default settings cannot be written (" +
                    Why(err) + "): the driver uses its defaults";
        return r;
    }
    r.state = SettingsCheck::Restored;
    r.message = "**ZQLog**" + shown + " was missing: the default settings take its place";
    return r;
}
