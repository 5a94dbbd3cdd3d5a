// Settings file access on tinyxml2.
#include "CConfigXML.h"

#include <tinyxml2.h>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Serialises loading and saving across every CConfigXML of the process.
std::mutex g_configMutex;

std::atomic<int> g_loadAttempts{15};
std::atomic<int> g_loadRetryMs{20};
// Numbered attribute names ("dot12") are built in a buffer of this size.
const size_t kAttrNameSize = 15;

bool NumberedName(char (&name)[kAttrNameSize], const char* prefix, int index)
{
    int n = std::snprintf(name, sizeof name, "%s%d", prefix, index);
    return n > 0 && static_cast<size_t>(n) < sizeof name;
}

void CopyBounded(char* out, size_t outSize, const char* text)
{
    if (outSize == 0)
        return;
    size_t n = std::strlen(text);
    if (n >= outSize)
        n = outSize - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file a save must replace: the target of a symbolic link (followed
// link by link, a dangling one included), so a linked settings file stays
// linked and the link's target gets the new contents.
std::string LinkTarget(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 16; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char target[PATH_MAX];
        ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return current;
        target[n] = '\0';
        current = target[0] == '/' ? std::string(target) : DirectoryOf(current) + "/" + target;
    }
    return current;
}

// Makes the rename itself durable.
void SyncDirectory(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The fresh files of saves are named kTempPrefix + six characters; the
// process writing one holds an exclusive flock on it until it is renamed.
const char kTempPrefix[] = ".config.xml.";
const size_t kTempPrefixLen = sizeof kTempPrefix - 1;
// A fresh file this old that nobody holds is left from a save that was cut
// off (the process was killed between making it and renaming it).
const int kStaleTempSeconds = 2;

bool IsStaleTemp(int dirFd, const char* name, time_t now)
{
    int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 now - st.st_mtime >= kStaleTempSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return stale;
}

// Removes the fresh files of earlier saves that never finished, so that
// killed saves do not pile up beside the settings file.
void RemoveStaleTemps(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const time_t now = time(nullptr);
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, kTempPrefix, kTempPrefixLen) != 0 ||
            std::strlen(e->d_name) != kTempPrefixLen + 6)
            continue;
        if (IsStaleTemp(dirfd(d), e->d_name, now))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// Writes `doc` to a fresh file in the directory of `path`, flushes it to the
// disk and renames it over `path`, so readers never see a partial file.
// `tempMade` tells whether the fresh file could be made at all. On failure
// errno tells why.
bool ReplaceFile(tinyxml2::XMLDocument& doc, const std::string& path, bool* tempMade)
{
    RemoveStaleTemps(DirectoryOf(path));
    std::string tmpl = DirectoryOf(path) + "/" + kTempPrefix + "XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    *tempMade = fd >= 0;
    if (fd < 0)
        return false;
    // Held until the file is closed: tells other savers it is being written.
    flock(fd, LOCK_EX);
    struct stat st;
    bool existed = stat(path.c_str(), &st) == 0;
    mode_t mode = existed ? (st.st_mode & 07777) : 0644;
    // Keep the owner too where the process may (a driver run by root must not
    // take the user's file away); a user may still keep the file's group, so
    // the other users who share it can go on writing it.
    if (existed && fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, (uid_t)-1, st.st_gid) != 0) {
    }
    FILE* fp = fdopen(fd, "w");
    if (!fp) {
        int err = errno;
        close(fd);
        unlink(tmpl.c_str());
        errno = err;
        return false;
    }
    bool ok = doc.SaveFile(fp) == tinyxml2::XML_SUCCESS;
    ok = ok && std::fflush(fp) == 0;
    ok = ok && fchmod(fd, mode) == 0;
    ok = ok && fsync(fd) == 0;
    ok = (std::fclose(fp) == 0) && ok;
    ok = ok && rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) {
        int err = errno;
        unlink(tmpl.c_str());
        errno = err;
    } else {
        SyncDirectory(DirectoryOf(path));
    }
    return ok;
}

// For a file its users may write although they may not create files beside
// it: the new text overwrites the old from the start and the file is cut to
// its length. Not atomic (a reader may meet a mix for a moment and retries),
// but the file is never left empty or cut short by a failed open.
bool WriteInPlace(tinyxml2::XMLDocument& doc, const std::string& path)
{
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    const char* text = printer.CStr();
    const size_t size = static_cast<size_t>(printer.CStrSize() - 1); // less the terminator
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text, size) && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
              fsync(fd) == 0;
    int err = errno;
    ok = (close(fd) == 0) && ok;
    if (!ok)
        errno = err;
    return ok;
}

} // namespace

std::string ConfigLinkTarget(const std::string& path)
{
    return LinkTarget(path);
}

CConfigXML::CConfigXML() : m_pDoc(nullptr), m_bLoaded(false) {}

CConfigXML::~CConfigXML()
{
    delete m_pDoc;
}

void CConfigXML::SetLoadRetries(int attempts, int pauseMs)
{
    g_loadAttempts.store(attempts < 1 ? 1 : attempts);
    g_loadRetryMs.store(pauseMs < 0 ? 0 : pauseMs);
}

bool CConfigXML::Open(const char* path)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    delete m_pDoc;
    m_pDoc = new tinyxml2::XMLDocument();
    m_bLoaded = false;
    m_strPath = path ? path : "";
    if (!path)
        return false;
    const int attempts = g_loadAttempts.load();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        m_pDoc->Clear();
        if (m_pDoc->LoadFile(path) == tinyxml2::XML_SUCCESS && m_pDoc->RootElement()) {
            m_bLoaded = true;
            return true;
        }
        if (attempt + 1 < attempts)
            usleep(g_loadRetryMs.load() * 1000);
    }
    m_pDoc->Clear();
    return false;
}

void CConfigXML::Close()
{
    m_bLoaded = false;
    delete m_pDoc;
    m_pDoc = nullptr;
}

bool CConfigXML::Save()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (!m_bLoaded || !m_pDoc)
        return false;
    const std::string target = ConfigLinkTarget(m_strPath);
    bool tempMade = false;
    errno = 0;
    if (ReplaceFile(*m_pDoc, target, &tempMade))
        return true;
    // The directory takes no new file (the settings' users may write the
    // file, not its folder): the file itself is rewritten.
    if (!tempMade && (errno == EACCES || errno == EPERM) && WriteInPlace(*m_pDoc, target))
        return true;
    const int err = errno;
    std::printf("**ZQLog**%s not saved: %s\n", m_strPath.c_str(),
                err ? std::strerror(err) : "the document could not be written");
    std::fflush(stdout);
    return false;
}

tinyxml2::XMLElement* CConfigXML::FindItem(const char* section, const char* item) const
{
    if (!m_bLoaded || !m_pDoc || !section || !item || !*section || !*item)
        return nullptr;
    tinyxml2::XMLElement* root = m_pDoc->RootElement();
    if (!root)
        return nullptr;
    tinyxml2::XMLElement* sec = root->FirstChildElement(section);
    return sec ? sec->FirstChildElement(item) : nullptr;
}

const char* CConfigXML::AttrText(const char* section, const char* item, const char* attr) const
{
    tinyxml2::XMLElement* el = FindItem(section, item);
    return (el && attr) ? el->Attribute(attr) : nullptr;
}

bool CConfigXML::ReadText(const char* section, const char* item, char* out, size_t outSize) const
{
    tinyxml2::XMLElement* el = FindItem(section, item);
    if (!el || !out)
        return false;
    const char* text = el->GetText();
    if (!text)
        return false;
    CopyBounded(out, outSize, text);
    return true;
}

bool CConfigXML::ReadAttr(const char* section, const char* item, const char* attr, char* out,
                          size_t outSize) const
{
    const char* text = AttrText(section, item, attr);
    if (!text || !out)
        return false;
    CopyBounded(out, outSize, text);
    return true;
}

bool CConfigXML::WriteAttr(const char* section, const char* item, const char* attr,
                           const char* value)
{
    tinyxml2::XMLElement* el = FindItem(section, item);
    if (!el || !attr || !*attr || !value)
        return false;
    el->SetAttribute(attr, value);
    return true;
}

bool CConfigXML::ReadInt(const char* section, const char* item, const char* attr, int* out,
                         int def) const
{
    tinyxml2::XMLElement* el = FindItem(section, item);
    if (!el) {
        if (out)
            *out = def;
        return false;
    }
    const char* text = attr ? el->Attribute(attr) : nullptr;
    int value;
    if (text && out && std::sscanf(text, "%d", &value) == 1)
        *out = value;
    return true;
}

bool CConfigXML::WriteInt(const char* section, const char* item, const char* attr, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteAttr(section, item, attr, text);
}

bool CConfigXML::ReadDouble(const char* section, const char* item, const char* attr,
                            double* out, double def) const
{
    tinyxml2::XMLElement* el = FindItem(section, item);
    if (!el) {
        if (out)
            *out = def;
        return false;
    }
    const char* text = attr ? el->Attribute(attr) : nullptr;
    double value;
    if (text && out && std::sscanf(text, "%lf", &value) == 1)
        *out = value;
    return true;
}

bool CConfigXML::ReadIntPair(const char* section, const char* item, const char* attr, int* x,
                             int* y) const
{
    if (!FindItem(section, item))
        return false;
    const char* text = AttrText(section, item, attr);
    int a, b;
    if (text && x && y && std::sscanf(text, "(%d,%d)", &a, &b) == 2) {
        *x = a;
        *y = b;
    }
    return true;
}

bool CConfigXML::WriteIntPair(const char* section, const char* item, const char* attr, int x,
                              int y)
{
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d)", x, y);
    return WriteAttr(section, item, attr, text);
}

bool CConfigXML::ReadIntPairs(const char* section, const char* item, const char* prefix,
                              int count, int* xy) const
{
    if (!FindItem(section, item) || !prefix || !xy)
        return false;
    char name[kAttrNameSize];
    for (int i = 0; i < count; ++i)
        if (NumberedName(name, prefix, i))
            ReadIntPair(section, item, name, &xy[2 * i], &xy[2 * i + 1]);
    return true;
}

bool CConfigXML::WriteIntPairs(const char* section, const char* item, const char* prefix,
                               int count, const int* xy)
{
    if (!FindItem(section, item) || !prefix || !xy)
        return false;
    char name[kAttrNameSize];
    for (int i = 0; i < count; ++i)
        if (NumberedName(name, prefix, i))
            WriteIntPair(section, item, name, xy[2 * i], xy[2 * i + 1]);
    return true;
}

bool CConfigXML::ReadDoublePairs(const char* section, const char* item, const char* prefix,
                                 int count, double* xy) const
{
    tinyxml2::XMLElement* el = FindItem(section, item);
    if (!el || !prefix || !xy)
        return false;
    char name[kAttrNameSize];
    for (int i = 0; i < count; ++i) {
        if (!NumberedName(name, prefix, i))
            continue;
        const char* text = el->Attribute(name);
        double a, b;
        if (text && std::sscanf(text, "(%lf,%lf)", &a, &b) == 2) {
            xy[2 * i] = a;
            xy[2 * i + 1] = b;
        }
    }
    return true;
}

bool CConfigXML::WriteDoublePairs(const char* section, const char* item, const char* prefix,
                                  int count, const double* xy)
{
    tinyxml2::XMLElement* el = FindItem(section, item);
    if (!el || !prefix || !xy)
        return false;
    char name[kAttrNameSize];
    char text[96];
    for (int i = 0; i < count; ++i) {
        if (!NumberedName(name, prefix, i))
            continue;
        std::snprintf(text, sizeof text, "(%f,%f)", xy[2 * i], xy[2 * i + 1]);
        el->SetAttribute(name, text);
    }
    return true;
}
