// Helpers of the application tests.
#ifndef SLATEWICK_APPTESTUTIL_H
#define SLATEWICK_APPTESTUTIL_H

#include <string>
#include <sys/types.h>

namespace apptest {

// Collects what the process writes to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    // Stops collecting and returns the text.
    std::string Finish();

private:
    int m_saved;
    std::string m_path;
    bool m_done;
};

// Copies the compiled message catalogs of `languages` (e.g. "en_US") into
// <home>/LANG/<language>/.
void InstallCatalogs(const std::string& home, const std::string& languages);

// Starts /bin/sleep with `argv0` as its program name; -1 on failure.
pid_t SpawnNamed(const std::string& argv0, int seconds);
void KillAndReap(pid_t pid);

// Writes an executable shell script.
void WriteScript(const std::string& path, const std::string& body);

// Sets an environment variable for the scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

private:
    std::string m_name;
    bool m_had;
    std::string m_old;
};

} // namespace apptest

#endif
