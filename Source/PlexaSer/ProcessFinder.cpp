// Finding a process by its executable's name through /proc.
#include "CPlexaApp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>

namespace {

bool AllDigits(const char* s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

// The executable's name of process `pid`: the part after the last "/" of
// the first word of its command line. False when it cannot be read.
bool ProgramName(const char* pid, char (&name)[100])
{
    char path[100];
    if (std::snprintf(path, sizeof path, "/proc/%s/cmdline", pid) >= static_cast<int>(sizeof path))
        return false;
    FILE* fp = std::fopen(path, "r");
    if (!fp)
        return false;
    char line[99];
    bool ok = std::fgets(line, sizeof line, fp) != nullptr;
    std::fclose(fp);
    if (!ok)
        return false;
    char word[99];
    if (std::sscanf(line, "%98s", word) != 1)
        return false;
    const char* slash = std::strrchr(word, '/');
    std::snprintf(name, sizeof name, "%s", slash ? slash + 1 : word);
    return true;
}

} // namespace

int FindProcessByName(const char* name, bool caseSensitive)
{
    DIR* dir = opendir("/proc/");
    if (!dir) {
        std::perror("Couldn't open the /proc/ directory");
        return -2;
    }
    int found = -1;
    while (struct dirent* entry = readdir(dir)) {
        if ((entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) || !AllDigits(entry->d_name))
            continue;
        char program[100];
        if (!ProgramName(entry->d_name, program))
            continue;
        bool same = caseSensitive ? std::strcmp(program, name) == 0
                                  : strcasecmp(program, name) == 0;
        if (same) {
            found = std::atoi(entry->d_name);
            break;
        }
    }
    closedir(dir);
    return found;
}
