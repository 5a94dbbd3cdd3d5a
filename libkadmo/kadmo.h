/*
 * libkadmo: access to boards behind a CP210x USB-to-UART bridge, straight
 * over USB from user space (libusb-1.0), without the kernel's serial driver.
 *
 * A bridge is one vendor-specific USB interface. It is listed with
 * cp210x_enumerate, opened by ids or by path, read through a background
 * thread that keeps one bulk-in transfer permanently submitted and queues
 * what arrives (at most 31 packets, the oldest dropped beyond that), written
 * with bulk transfers, and configured with the bridge's vendor requests.
 *
 * The line is described with the termios control flags of Linux
 * (CP210X_CS8, CP210X_PARENB, ... below carry the same values), so callers
 * read the current settings, change bits and write them back.
 *
 * Every function may be called from any thread; one thread per handle is
 * expected to read. Failures are return values: null handles or lists, and
 * -1 from the counting functions (the style of hidapi).
 *
 * The library changes no locale category of the process.
 */
#ifndef KADMO_H
#define KADMO_H

#include <stddef.h>
#include <wchar.h>

#if defined(KADMO_BUILDING)
#define KADMO_API __attribute__((visibility("default")))
#else
#define KADMO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Termios control flags understood by cp210x_get_termios and
 * cp210x_set_termios (the Linux values). */
#define CP210X_CSIZE   0x00000030u
#define CP210X_CS5     0x00000000u
#define CP210X_CS6     0x00000010u
#define CP210X_CS7     0x00000020u
#define CP210X_CS8     0x00000030u
#define CP210X_CSTOPB  0x00000040u
#define CP210X_CREAD   0x00000080u
#define CP210X_PARENB  0x00000100u
#define CP210X_PARODD  0x00000200u
#define CP210X_CLOCAL  0x00000800u
#define CP210X_CRTSCTS 0x80000000u

/* Modem lines for cp210x_tiocmset_port. */
#define CP210X_TIOCM_DTR 0x002u
#define CP210X_TIOCM_RTS 0x004u

/* One vendor-specific interface found by cp210x_enumerate. */
struct cp210x_device_info {
    /* "%04x:%04x:%02x": USB bus number, device address, interface number
     * (the argument of cp210x_open_path). */
    char* path;
    unsigned short vendor_id;
    unsigned short product_id;
    /* Never filled: always null. */
    wchar_t* serial_number;
    /* The device release (bcdDevice) of the device descriptor. */
    unsigned short release_number;
    int interface_number;
    struct cp210x_device_info* next;
};

/* An open bridge (opaque). */
typedef struct cp210x_device cp210x_device;

/* Initialises libusb once; 0 on success or when already done, -1 on failure.
 * Enumeration and open call it themselves. */
KADMO_API int cp210x_init(void);
/* Releases libusb if it was initialised (close every handle first); 0. */
KADMO_API int cp210x_exit(void);

/* Lists every vendor-specific interface (class 0xFF, every alternate
 * setting) of every device whose class is defined per interface. With both
 * ids 0 all are listed; otherwise only those whose vendor and product both
 * match. Null on failure or when none is found. */
KADMO_API struct cp210x_device_info* cp210x_enumerate(unsigned short vendor_id,
                                                      unsigned short product_id);
KADMO_API void cp210x_free_enumeration(struct cp210x_device_info* list);

/* Opens the first listed interface with these ids that can be opened.
 * Listed interfaces carry no serial number: a non-null serial_number
 * matches none. Null when none opens. */
KADMO_API cp210x_device* cp210x_open(unsigned short vendor_id, unsigned short product_id,
                                     const wchar_t* serial_number);
/* Opens the interface with this path: detaches a kernel driver, claims the
 * interface, finds its bulk endpoints and starts the read thread. Null on
 * failure. */
KADMO_API cp210x_device* cp210x_open_path(const char* path);
/* Stops the read thread, releases the interface, hands it back to the kernel
 * driver and frees the handle and its queue. Null is ignored. */
KADMO_API void cp210x_close(cp210x_device* dev);

/* Takes the oldest queued packet: copies at most `length` bytes of it (the
 * rest of the packet is discarded) and returns the count. With an empty
 * queue: waits up to `milliseconds` (-1: until data arrives or the device
 * goes; 0: not at all) and returns 0 on time-out. -1 once the device is gone
 * or closing and the queue is empty. */
KADMO_API int cp210x_read_timeout(cp210x_device* dev, unsigned char* data, size_t length,
                                  int milliseconds);
/* cp210x_read_timeout with 500 ms. */
KADMO_API int cp210x_read(cp210x_device* dev, unsigned char* data, size_t length);
/* Sends the bytes with one bulk transfer (1000 ms). A leading 0 byte is a
 * report number and is not sent, but counted. Returns the bytes accepted, 0
 * when the interface has no output endpoint, -1 on failure. */
KADMO_API int cp210x_write(cp210x_device* dev, const unsigned char* data, size_t length);
/* Stores the mode; reads do not consult it. Returns 0. */
KADMO_API int cp210x_set_nonblocking(cp210x_device* dev, int nonblock);

/* Enables (1) or disables (0) the bridge's UART; the control transfer's
 * result (0 on success, a negative libusb error otherwise). */
KADMO_API int cp210x_set_IFC(cp210x_device* dev, int enable);
/* Reads speed, data bits, parity, stop bits and RTS/CTS flow control from the
 * bridge into `*cflag`. Settings the flags cannot express (mark or space
 * parity, one and a half stop bits, data bits outside 5..8) are put back to
 * no parity, one stop bit and 8 data bits on the bridge. */
KADMO_API void cp210x_get_termios(cp210x_device* dev, unsigned* cflag);
/* Sets the speed and the flags that differ from those cp210x_get_termios
 * last read. When RTS/CTS changed, returns the SET_FLOW transfer's result
 * (16, the bytes sent, or a negative libusb error); otherwise the mask of
 * changed flag bits. -1 when no divisor of the bridge's baud generator gives
 * the speed (0, above 7372800 or below 57 bit/s): nothing is sent then. */
KADMO_API int cp210x_set_termios(cp210x_device* dev, unsigned cflag, unsigned speed);
/* Raises the modem lines in `set` and drops those in `clear`
 * (CP210X_TIOCM_DTR, CP210X_TIOCM_RTS). Returns 1. */
KADMO_API int cp210x_tiocmset_port(cp210x_device* dev, unsigned set, unsigned clear);
/* Raises (non-zero) or drops DTR and RTS together. Returns 1. */
KADMO_API int cp210x_dtr_rts(cp210x_device* dev, int on);

#ifdef __cplusplus
}
#endif

#endif
