// A pointer motion the X server delivered, and when it reached the watcher.
#ifndef SLATEWICK_LATENCY_SEENMOTION_H
#define SLATEWICK_LATENCY_SEENMOTION_H

struct SeenMotion {
    int x;
    int y;
    long long ns; // CLOCK_MONOTONIC when the event was read
};

#endif
