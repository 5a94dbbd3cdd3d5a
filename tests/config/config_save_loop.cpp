// Writes the settings file over and over until killed, in one of two ways.
//
//   config_save_loop PATH N     saves through CConfigXML: round n writes n
//       into every calibration dot and "run<n>" into the current-run item,
//       so a reader can tell one complete save from a mix of two.
//   config_save_loop --rewrite PATH
//       rewrites the file in place with the text it held at the start, the
//       way a program that does not replace files does it: the file is cut
//       to nothing, half the text written, a pause, the rest written, a
//       pause. A reader meets an empty or half-written file much of the time.
//       SIGTERM ends it after a complete write.
#include "CConfigXML.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnTerm(int)
{
    g_stop = 1;
}

int SaveLoop(const char* path, int n)
{
    for (;; ++n) {
        CConfigXML cfg;
        if (!cfg.Open(path))
            return 1;
        double dots[50];
        for (double& d : dots)
            d = n;
        char run[20];
        std::snprintf(run, sizeof run, "run%d", n);
        cfg.WriteDoublePairs("PlexaWorkZorvik", "coordinate", "dot", 25, dots);
        cfg.WriteAttr("Global", "CurrentRun", "TYPE", run);
        if (!cfg.Save())
            return 1;
        cfg.Close();
    }
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int RewriteLoop(const char* path)
{
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    if (text.empty())
        return 1;
    const size_t half = text.size() / 2;
    std::signal(SIGTERM, OnTerm);
    while (!g_stop) {
        int fd = open(path, O_WRONLY | O_TRUNC | O_CREAT, 0644);
        if (fd < 0)
            return 1;
        bool ok = WriteAll(fd, text.data(), half);
        usleep(1000);
        ok = ok && WriteAll(fd, text.data() + half, text.size() - half);
        close(fd);
        if (!ok)
            return 1;
        usleep(2000);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--rewrite") == 0)
        return RewriteLoop(argv[2]);
    if (argc != 3)
        return 2;
    int n = 0;
    if (std::sscanf(argv[2], "%d", &n) != 1)
        return 2;
    return SaveLoop(argv[1], n);
}
