// libkadmo's read side without a bridge: a handle whose read thread never
// ran, fed USB bulk transfers the way libusb hands them to the library's
// completion handler, so the handle's queue and its readers see exactly
// what a bridge's packets would give them. The handle counts as shut down
// from the start (nothing is resubmitted to libusb): reads take the queued
// packets, then answer -1 as for a bridge that is gone.
#ifndef SLATEWICK_FUZZ_KADMOINSIDE_H
#define SLATEWICK_FUZZ_KADMOINSIDE_H

#include <kadmo.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Transfer outcomes (libusb's statuses). */
enum {
    KADMO_INSIDE_COMPLETED = 0,
    KADMO_INSIDE_ERROR = 1,
    KADMO_INSIDE_TIMED_OUT = 2,
    KADMO_INSIDE_CANCELLED = 3,
    KADMO_INSIDE_STALL = 4,
    KADMO_INSIDE_NO_DEVICE = 5,
    KADMO_INSIDE_OVERFLOW = 6,
};

cp210x_device* kadmo_inside_open(void);
/* One bulk-in transfer given back with `status` and `length` bytes. */
void kadmo_inside_arrive(cp210x_device* dev, const unsigned char* data, int length, int status);
/* Packets waiting in the queue. */
int kadmo_inside_queued(cp210x_device* dev);
/* Empties the queue; the handle stays usable. */
void kadmo_inside_clear(cp210x_device* dev);

#ifdef __cplusplus
}
#endif

#endif
