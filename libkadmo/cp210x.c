/*
 * CP210x bridges over libusb-1.0: enumeration, open and close, the read
 * thread with its queue, bulk writes and the line configuration through the
 * bridge's vendor requests.
 */
#define _GNU_SOURCE
#include "kadmo.h"

#include <libusb.h>

#include <errno.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Vendor requests of the bridge (interface requests, index = interface). */
enum {
    REQ_IFC_ENABLE = 0x00,
    REQ_SET_BAUDDIV = 0x01,
    REQ_GET_BAUDDIV = 0x02,
    REQ_SET_LINE_CTL = 0x03,
    REQ_GET_LINE_CTL = 0x04,
    REQ_SET_MHS = 0x07,
    REQ_SET_FLOW = 0x13,
    REQ_GET_FLOW = 0x14,
};

/* These are USB request types for a vendor request addressed to an interface: 0x41 runs host to
   device and 0xC1 device to host. The interface number goes in wIndex, see request_out and
   request_in. */
#define REQTYPE_HOST_TO_DEVICE 0x41
#define REQTYPE_DEVICE_TO_HOST 0xC1
#define CONTROL_TIMEOUT_MS 300
#define WRITE_TIMEOUT_MS 1000
/* A bulk read that times out completes with a time-out status, which read_completed treats as
   "keep listening" and resubmits. The time-out therefore only bounds one transfer, not the life of
   the read thread. */
#define READ_TRANSFER_TIMEOUT_MS 5000
/* This default applies only to cp210x_read; cp210x_read_timeout takes its own wait. */
#define READ_DEFAULT_MS 500
/* A packet arriving while this many older ones wait drops the oldest. */
#define QUEUE_KEEP 30
/* The read thread looks at its shutdown flag at least this often. */
#define EVENT_SLICE_US 100000
/* How long the read thread waits for its cancelled transfer to come back. */
#define CANCEL_WAIT_MS 3000

/* The bridge's baud generator runs at 3.6864 MHz. */
#define BAUD_CLOCK 3686400u

/* Line control word: bits 0-3 stop bits, 4-7 parity, 8-11 data bits. */
#define LINE_STOP_MASK 0x000Fu
#define LINE_STOP_1 0x0000u
#define LINE_STOP_2 0x0002u
#define LINE_PARITY_MASK 0x00F0u
#define LINE_PARITY_NONE 0x0000u
#define LINE_PARITY_ODD 0x0010u
#define LINE_PARITY_EVEN 0x0020u
#define LINE_DATA_MASK 0x0F00u

/* Modem handshake word. */
#define MHS_DTR 0x0001u
#define MHS_RTS 0x0002u
#define MHS_WRITE_DTR 0x0100u
#define MHS_WRITE_RTS 0x0200u

/* Flow words: word 0 control handshake, word 1 flow replace. */
#define FLOW_CTS_HANDSHAKE 0x00000008u

/* This is one received bulk transfer, kept in a singly linked list oldest first. `data` is heap
   memory owned by the packet and released by free_packet. read_completed never queues a packet of
   zero length. */
struct packet {
    unsigned char* data;
    size_t length;
    struct packet* next;
};

/* This is the open handle of one claimed bridge interface. The read thread owns the transfer and
   fills the queue, and callers drain it through cp210x_read_timeout. The mutex and condition pair
   wakes readers both when the first packet arrives and when the handle shuts down. */
struct cp210x_device {
    libusb_device_handle* hDevice;
    int nInputEndpoint;
    int nOutputEndpoint;
    int nInputMaxPacket;
    int nInterface;
    int bBlocking;

    pthread_t thread;
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    pthread_barrier_t barrier;

    /* Guarded by mutex. */
    int bShutdown;
    int bTransferActive;  /* the transfer is submitted and not yet given back */
    struct packet* pInputQueue;  /* oldest first */
    struct packet* pQueueTail;
    /* This counts the packets linked from pInputQueue. queue_append and queue_pop keep it in step
       with the list. */
    int nQueued;

    /* Written by the read thread before the barrier, read-only afterwards. */
    struct libusb_transfer* pTransfer;
    unsigned char* pTransferBuffer;

    /* Caller's thread only. */
    unsigned nCflag;
    /* This holds the last divisor known to be on the bridge. cp210x_set_termios skips the request
       when the wanted divisor equals it. */
    int nDivisor;
};

/* The lock guards g_bInitialised, so libusb's default context is set up at most once, even when
   several threads open bridges at the same time. */
static pthread_mutex_t g_initLock = PTHREAD_MUTEX_INITIALIZER;
static int g_bInitialised;

/* Calls after a success do nothing and return 0. A failed libusb_init returns -1 and leaves the
   flag clear, so the next call tries again. */
KADMO_API int cp210x_init(void)
{
    int result = 0;
    pthread_mutex_lock(&g_initLock);
    if (!g_bInitialised) {
        if (libusb_init(NULL) == 0)
            g_bInitialised = 1;
        else
            result = -1;
    }
    pthread_mutex_unlock(&g_initLock);
    return result;
}

/* This always returns 0. It tears down the default context only when cp210x_init had succeeded. */
KADMO_API int cp210x_exit(void)
{
    pthread_mutex_lock(&g_initLock);
    if (g_bInitialised) {
        libusb_exit(NULL);
        g_bInitialised = 0;
    }
    pthread_mutex_unlock(&g_initLock);
    return 0;
}

/* The path is bus, address and interface number in hexadecimal. For example, bus 1, address 5 and
   interface 0 give "0001:0005:00". cp210x_open_path rebuilds the same text for every interface to
   find the device again, so both sides must format it alike. The string is on the heap; it is NULL
   when strdup fails. */
static char* make_path(libusb_device* dev, int interface_number)
{
    char text[32];
    snprintf(text, sizeof(text), "%04x:%04x:%02x", libusb_get_bus_number(dev),
             libusb_get_device_address(dev), interface_number);
    return strdup(text);
}

/* The active configuration, or the first one when that cannot be had. */
static struct libusb_config_descriptor* get_config(libusb_device* dev)
{
    struct libusb_config_descriptor* config = NULL;
    if (libusb_get_active_config_descriptor(dev, &config) != 0 || !config) {
        config = NULL;
        if (libusb_get_config_descriptor(dev, 0, &config) != 0)
            config = NULL;
    }
    return config;
}

/* The list has one entry for each vendor-specific alternate setting of each device whose class is
   left to its interfaces. Vendor and product both 0 match any device. An entry whose allocation
   fails is skipped. NULL means nothing was found or the device list could not be read. The caller
   frees the list with cp210x_free_enumeration. */
KADMO_API struct cp210x_device_info* cp210x_enumerate(unsigned short vendor_id,
                                                      unsigned short product_id)
{
    if (cp210x_init() < 0)
        return NULL;
    libusb_device** devices = NULL;
    if (libusb_get_device_list(NULL, &devices) < 0)
        return NULL;
    struct cp210x_device_info* head = NULL;
    struct cp210x_device_info** tail = &head;
    for (libusb_device** d = devices; *d; ++d) {
        struct libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(*d, &desc) != 0 || desc.bDeviceClass != 0)
            continue;
        if (!(vendor_id == 0 && product_id == 0) &&
            !(desc.idVendor == vendor_id && desc.idProduct == product_id))
            continue;
        struct libusb_config_descriptor* config = get_config(*d);
        if (!config)
            continue;
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const struct libusb_interface* intf = &config->interface[i];
            for (int a = 0; a < intf->num_altsetting; ++a) {
                const struct libusb_interface_descriptor* alt = &intf->altsetting[a];
                if (alt->bInterfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
                    continue;
                struct cp210x_device_info* entry = calloc(1, sizeof(*entry));
                if (!entry)
                    continue;
                entry->path = make_path(*d, alt->bInterfaceNumber);
                if (!entry->path) {
                    free(entry);
                    continue;
                }
                entry->vendor_id = desc.idVendor;
                entry->product_id = desc.idProduct;
                /* No serial number is read here, so cp210x_open given a serial number finds no
                   entry from this list. */
                entry->serial_number = NULL;
                entry->release_number = desc.bcdDevice;
                entry->interface_number = alt->bInterfaceNumber;
                *tail = entry;
                tail = &entry->next;
            }
        }
        libusb_free_config_descriptor(config);
    }
    /* The entries hold only copied values and their own paths, so the device list and its
       references can be released now. */
    libusb_free_device_list(devices, 1);
    return head;
}

KADMO_API void cp210x_free_enumeration(struct cp210x_device_info* list)
{
    while (list) {
        struct cp210x_device_info* next = list->next;
        free(list->path);
        free(list->serial_number);
        free(list);
        list = next;
    }
}

/* The first matching entry that opens wins; when an open fails, the next entry is tried. Because
   the ids must match exactly, 0 and 0 enumerate every device but open only one whose ids are 0. */
KADMO_API cp210x_device* cp210x_open(unsigned short vendor_id, unsigned short product_id,
                                     const wchar_t* serial_number)
{
    struct cp210x_device_info* list = cp210x_enumerate(vendor_id, product_id);
    cp210x_device* dev = NULL;
    for (struct cp210x_device_info* e = list; e && !dev; e = e->next) {
        if (e->vendor_id != vendor_id || e->product_id != product_id)
            continue;
        if (serial_number &&
            (!e->serial_number || wcscmp(serial_number, e->serial_number) != 0))
            continue;
        dev = cp210x_open_path(e->path);
    }
    cp210x_free_enumeration(list);
    return dev;
}

/* ---- the read thread and its queue ---- */

static void free_packet(struct packet* p)
{
    free(p->data);
    free(p);
}

/* Called with the mutex held. */
static void queue_append(cp210x_device* dev, struct packet* p)
{
    int wasEmpty = dev->pInputQueue == NULL;
    if (dev->pQueueTail)
        dev->pQueueTail->next = p;
    else
        dev->pInputQueue = p;
    dev->pQueueTail = p;
    /* Readers wait only while the queue is empty, so a signal is needed only on the move from
       empty to non-empty. */
    if (wasEmpty)
        pthread_cond_signal(&dev->condition);
    /* `older` is the count before this packet. With 31 already waiting, older is 31, which is
       above 30, so the oldest is freed and 31 remain. The queue therefore never holds more than
       31. */
    int older = dev->nQueued++;
    if (older > QUEUE_KEEP) {
        struct packet* oldest = dev->pInputQueue;
        dev->pInputQueue = oldest->next;
        free_packet(oldest);
        --dev->nQueued;
    }
}

/* Called with the mutex held: copies at most `length` bytes of the oldest
 * packet and frees it. */
static int queue_pop(cp210x_device* dev, unsigned char* data, size_t length)
{
    /* The caller must have checked that the queue is non-empty. Bytes of the packet beyond
       `length` are lost: a 40-byte packet read with length 16 returns 16, and the other 24 are
       freed with the packet. A length of 0 returns 0 and still drops the packet. */
    struct packet* p = dev->pInputQueue;
    dev->pInputQueue = p->next;
    if (!dev->pInputQueue)
        dev->pQueueTail = NULL;
    --dev->nQueued;
    size_t n = p->length < length ? p->length : length;
    if (n > 0)
        memcpy(data, p->data, n);
    free_packet(p);
    return (int)n;
}

/* This runs on whichever thread is handling libusb events, under the handle's mutex. The data is
   copied out because the same buffer is reused on resubmission. When the packet cannot be
   allocated, the data is dropped. bTransferActive is cleared whenever the transfer is not
   resubmitted, and both the read thread and cp210x_close wait on that flag. */
static void LIBUSB_CALL read_completed(struct libusb_transfer* transfer)
{
    cp210x_device* dev = transfer->user_data;
    int resubmit = 0;
    pthread_mutex_lock(&dev->mutex);
    switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED:
        if (transfer->actual_length > 0) {
            struct packet* p = calloc(1, sizeof(*p));
            if (p)
                p->data = malloc((size_t)transfer->actual_length);
            if (p && p->data) {
                memcpy(p->data, transfer->buffer, (size_t)transfer->actual_length);
                p->length = (size_t)transfer->actual_length;
                queue_append(dev, p);
            } else {
                free(p);
            }
        }
        /* Resubmission stops once bShutdown is set, so after cp210x_close sets it the next
           completion hands the transfer back. */
        resubmit = !dev->bShutdown;
        break;
    case LIBUSB_TRANSFER_CANCELLED:
    case LIBUSB_TRANSFER_NO_DEVICE:
        /* The broadcast wakes every reader blocked on an empty queue; they then see the shutdown
           and return -1. */
        dev->bShutdown = 1;
        pthread_cond_broadcast(&dev->condition);
        break;
    default:  /* time-out, stall, error, overflow: keep listening */
        resubmit = !dev->bShutdown;
        break;
    }
    /* When resubmission fails, no transfer is left in flight and nothing more can arrive, so the
       handle shuts down. */
    if (resubmit && libusb_submit_transfer(transfer) != 0) {
        dev->bShutdown = 1;
        pthread_cond_broadcast(&dev->condition);
        resubmit = 0;
    }
    if (!resubmit)
        dev->bTransferActive = 0;
    pthread_mutex_unlock(&dev->mutex);
}

static int is_shutdown(cp210x_device* dev)
{
    pthread_mutex_lock(&dev->mutex);
    int shutdown = dev->bShutdown;
    pthread_mutex_unlock(&dev->mutex);
    return shutdown;
}

static int transfer_active(cp210x_device* dev)
{
    pthread_mutex_lock(&dev->mutex);
    int active = dev->bTransferActive;
    pthread_mutex_unlock(&dev->mutex);
    return active;
}

static void handle_events_slice(void)
{
    struct timeval slice = {0, EVENT_SLICE_US};
    libusb_handle_events_timeout_completed(NULL, &slice, NULL);
}

/* The thread allocates and submits the single bulk read, releases the opener through the barrier
   and then handles events until shutdown. At the end it cancels the transfer and waits, within a
   bound, for libusb to give it back. */
static void* read_thread(void* arg)
{
    cp210x_device* dev = arg;
    /* An endpoint that reports a maximum packet size of 0 gets a 64-byte buffer. */
    int size = dev->nInputMaxPacket > 0 ? dev->nInputMaxPacket : 64;
    dev->pTransferBuffer = malloc((size_t)size);
    dev->pTransfer = libusb_alloc_transfer(0);
    pthread_mutex_lock(&dev->mutex);
    /* An input endpoint of 0 means open_interface found no bulk IN endpoint, so nothing is
       submitted. */
    if (dev->pTransfer && dev->pTransferBuffer && dev->nInputEndpoint) {
        libusb_fill_bulk_transfer(dev->pTransfer, dev->hDevice,
                                  (unsigned char)dev->nInputEndpoint, dev->pTransferBuffer,
                                  size, read_completed, dev, READ_TRANSFER_TIMEOUT_MS);
        dev->bTransferActive = libusb_submit_transfer(dev->pTransfer) == 0;
    }
    /* Without a transfer in flight nothing can ever be read. */
    if (!dev->bTransferActive)
        dev->bShutdown = 1;
    pthread_mutex_unlock(&dev->mutex);
    /* This pairs with the wait in open_interface. pTransfer and pTransferBuffer are set before it,
       which is why they may be read without the mutex afterwards. */
    pthread_barrier_wait(&dev->barrier);

    /* Events are handled in slices so that a close is seen in bounded time
     * even when no transfer completes. */
    while (!is_shutdown(dev)) {
        struct timeval slice = {0, EVENT_SLICE_US};
        int r = libusb_handle_events_timeout_completed(NULL, &slice, NULL);
        /* Interruptions and time-outs are the normal way out of a slice, for example the wake-up
           cp210x_close sends. Any other error ends the loop. */
        if (r < 0 && r != LIBUSB_ERROR_INTERRUPTED && r != LIBUSB_ERROR_TIMEOUT) {
            pthread_mutex_lock(&dev->mutex);
            dev->bShutdown = 1;
            pthread_mutex_unlock(&dev->mutex);
            break;
        }
    }

    /* Take the transfer back. Another thread's event loop may be the one that
     * completes the cancellation, so wait for it rather than for one event. */
    if (transfer_active(dev)) {
        libusb_cancel_transfer(dev->pTransfer);
        struct timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (transfer_active(dev)) {
            handle_events_slice();
            clock_gettime(CLOCK_MONOTONIC, &now);
            /* The nanosecond difference may be negative, and the seconds term makes up for it. For
               example, a start at 1.9 s and a current time of 2.1 s give 1000 + (100000000 −
               900000000) / 1000000, which is 200 ms. */
            long elapsed = (now.tv_sec - start.tv_sec) * 1000 +
                           (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed > CANCEL_WAIT_MS)
                break;
        }
    }

    /* This last broadcast wakes any reader that is still waiting once the thread has left its
       loop. */
    pthread_mutex_lock(&dev->mutex);
    pthread_cond_broadcast(&dev->condition);
    pthread_mutex_unlock(&dev->mutex);
    return NULL;
}

/* ---- open and close ---- */

static void destroy_sync(cp210x_device* dev)
{
    pthread_barrier_destroy(&dev->barrier);
    pthread_cond_destroy(&dev->condition);
    pthread_mutex_destroy(&dev->mutex);
}

/* Claims the interface of `alt` on `dev` and starts the read thread; 0 when
 * the handle is open. */
static int open_interface(cp210x_device* h, libusb_device* dev,
                          const struct libusb_interface_descriptor* alt)
{
    libusb_device_handle* handle = NULL;
    if (libusb_open(dev, &handle) != 0)
        return -1;
    int number = alt->bInterfaceNumber;
    /* The kernel driver is detached only when one is bound. When the detach fails, the handle is
       closed and the open gives up. */
    if (libusb_kernel_driver_active(handle, number) == 1 &&
        libusb_detach_kernel_driver(handle, number) != 0) {
        libusb_close(handle);
        return -1;
    }
    if (libusb_claim_interface(handle, number) != 0) {
        libusb_close(handle);
        return -1;
    }
    h->hDevice = handle;
    h->nInterface = number;
    h->nInputEndpoint = h->nOutputEndpoint = 0;
    /* Only the first bulk IN and the first bulk OUT endpoint are kept; endpoints of other transfer
       types are ignored. nInputMaxPacket is set only together with an input endpoint. */
    for (int e = 0; e < alt->bNumEndpoints; ++e) {
        const struct libusb_endpoint_descriptor* ep = &alt->endpoint[e];
        if ((ep->bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
            continue;
        if (ep->bEndpointAddress & LIBUSB_ENDPOINT_IN) {
            if (!h->nInputEndpoint) {
                h->nInputEndpoint = ep->bEndpointAddress;
                h->nInputMaxPacket = ep->wMaxPacketSize;
            }
        } else if (!h->nOutputEndpoint) {
            h->nOutputEndpoint = ep->bEndpointAddress;
        }
    }
    if (pthread_create(&h->thread, NULL, read_thread, h) != 0) {
        libusb_release_interface(handle, number);
        libusb_close(handle);
        h->hDevice = NULL;
        return -1;
    }
    /* The opener waits until the read thread has submitted its transfer or given up. A read made
       straight after the open therefore already sees bShutdown when no transfer could start,
       although the open itself still returns 0. */
    pthread_barrier_wait(&h->barrier);
    return 0;
}

/* The path must be one that make_path produced. Every vendor-specific interface of every device is
   rebuilt into a path, and the first one that matches and opens is kept. Unlike cp210x_enumerate,
   only the active configuration is looked at here. The barrier counts two: the opener and the read
   thread. */
KADMO_API cp210x_device* cp210x_open_path(const char* path)
{
    if (!path)
        return NULL;
    cp210x_device* h = calloc(1, sizeof(*h));
    if (!h)
        return NULL;
    /* The handle starts blocking; cp210x_set_nonblocking changes this flag. */
    h->bBlocking = 1;
    pthread_mutex_init(&h->mutex, NULL);
    pthread_cond_init(&h->condition, NULL);
    pthread_barrier_init(&h->barrier, NULL, 2);

    libusb_device** devices = NULL;
    int opened = 0;
    if (cp210x_init() == 0 && libusb_get_device_list(NULL, &devices) >= 0) {
        for (libusb_device** d = devices; *d && !opened; ++d) {
            struct libusb_config_descriptor* config = NULL;
            if (libusb_get_active_config_descriptor(*d, &config) != 0 || !config)
                continue;
            for (int i = 0; i < config->bNumInterfaces && !opened; ++i) {
                const struct libusb_interface* intf = &config->interface[i];
                for (int a = 0; a < intf->num_altsetting && !opened; ++a) {
                    const struct libusb_interface_descriptor* alt = &intf->altsetting[a];
                    if (alt->bInterfaceClass != LIBUSB_CLASS_VENDOR_SPEC)
                        continue;
                    char* candidate = make_path(*d, alt->bInterfaceNumber);
                    int same = candidate && strcmp(candidate, path) == 0;
                    free(candidate);
                    /* When open_interface fails, the search goes on, so another alternate setting
                       with the same path can still be tried. */
                    if (same && open_interface(h, *d, alt) == 0)
                        opened = 1;
                }
            }
            libusb_free_config_descriptor(config);
        }
        libusb_free_device_list(devices, 1);
    }
    if (!opened) {
        destroy_sync(h);
        free(h);
        return NULL;
    }
    return h;
}

/* The order matters. bShutdown is set first, so a completion will not resubmit. The transfer is
   cancelled and the event handler interrupted, so the read thread leaves its slice, and the thread
   is joined. Only after that are the interface released, the kernel driver reattached and the
   handle closed. The handle is freed, so `dev` must not be used once this returns. */
KADMO_API void cp210x_close(cp210x_device* dev)
{
    if (!dev)
        return;
    pthread_mutex_lock(&dev->mutex);
    dev->bShutdown = 1;
    int active = dev->bTransferActive;
    pthread_mutex_unlock(&dev->mutex);
    if (active)
        libusb_cancel_transfer(dev->pTransfer);
    /* This wakes the thread handling events, so the read thread notices the shutdown without
       waiting out its slice. */
    libusb_interrupt_event_handler(NULL);
    pthread_join(dev->thread, NULL);

    /* A transfer libusb never gave back cannot be freed safely: keep it. */
    if (!transfer_active(dev)) {
        libusb_free_transfer(dev->pTransfer);
        free(dev->pTransferBuffer);
    }
    libusb_release_interface(dev->hDevice, dev->nInterface);
    libusb_attach_kernel_driver(dev->hDevice, dev->nInterface);
    libusb_close(dev->hDevice);

    /* Packets no reader took are freed here. The queue is emptied under the mutex, like every
       other change to it. */
    pthread_mutex_lock(&dev->mutex);
    while (dev->pInputQueue) {
        struct packet* p = dev->pInputQueue;
        dev->pInputQueue = p->next;
        free_packet(p);
    }
    dev->pQueueTail = NULL;
    dev->nQueued = 0;
    pthread_mutex_unlock(&dev->mutex);
    destroy_sync(dev);
    free(dev);
}

/* ---- reading and writing ---- */

static void unlock_mutex(void* mutex)
{
    pthread_mutex_unlock((pthread_mutex_t*)mutex);
}

/* A queued packet is returned at once, whatever the wait. An empty queue on a shut-down handle
   gives -1. A wait of -1 blocks until a packet arrives or the handle shuts down. A positive wait
   gives 0 when it runs out. A wait of 0 or another negative value returns 0 at once. A return of 0
   can also mean a packet read with length 0. */
KADMO_API int cp210x_read_timeout(cp210x_device* dev, unsigned char* data, size_t length,
                                  int milliseconds)
{
    /* A NULL buffer is accepted only with a length of 0. */
    if (!dev || (!data && length > 0))
        return -1;
    int result = 0;
    pthread_mutex_lock(&dev->mutex);
    /* A reading thread cancelled while it waits leaves the mutex free. */
    pthread_cleanup_push(unlock_mutex, &dev->mutex);
    if (dev->pInputQueue) {
        result = queue_pop(dev, data, length);
    } else if (dev->bShutdown) {
        result = -1;
    } else if (milliseconds == -1) {
        while (!dev->pInputQueue && !dev->bShutdown)
            pthread_cond_wait(&dev->condition, &dev->mutex);
        result = dev->pInputQueue ? queue_pop(dev, data, length) : -1;
    } else if (milliseconds > 0) {
        struct timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        /* The deadline is on CLOCK_REALTIME, the clock the condition variable uses by default. For
           example, 1500 ms adds 1 s and 500000000 ns, and the nanoseconds are carried into seconds
           when they pass one second. */
        deadline.tv_sec += milliseconds / 1000;
        deadline.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += deadline.tv_nsec / 1000000000L;
            deadline.tv_nsec %= 1000000000L;
        }
        for (;;) {
            /* The loop absorbs spurious wake-ups. The queue is checked before the time-out code,
               so a packet that arrives right at the deadline is still returned. */
            int rc = pthread_cond_timedwait(&dev->condition, &dev->mutex, &deadline);
            if (dev->pInputQueue) {
                result = queue_pop(dev, data, length);
                break;
            }
            if (dev->bShutdown) {
                result = -1;
                break;
            }
            if (rc == ETIMEDOUT) {
                result = 0;
                break;
            }
            if (rc != 0) {
                result = -1;
                break;
            }
        }
    }
    /* Popping with 1 runs unlock_mutex, which releases the mutex on the normal path as well. */
    pthread_cleanup_pop(1);
    return result;
}

KADMO_API int cp210x_read(cp210x_device* dev, unsigned char* data, size_t length)
{
    return cp210x_read_timeout(dev, data, length, READ_DEFAULT_MS);
}

/* Without an output endpoint, nothing is sent and 0 is returned. A leading zero byte is not sent
   but is counted. For example, 9 bytes starting with 0 send 8, and a full transfer returns 8 + 1,
   which is 9. Any libusb error, a time-out included, gives -1. */
KADMO_API int cp210x_write(cp210x_device* dev, const unsigned char* data, size_t length)
{
    if (!dev || (!data && length > 0))
        return -1;
    if (!dev->nOutputEndpoint)
        return 0;
    size_t skip = length > 0 && data[0] == 0 ? 1 : 0;
    int transferred = 0;
    int r = libusb_bulk_transfer(dev->hDevice, (unsigned char)dev->nOutputEndpoint,
                                 (unsigned char*)(data + skip), (int)(length - skip),
                                 &transferred, WRITE_TIMEOUT_MS);
    if (r != 0)
        return -1;
    return transferred + (int)skip;
}

/* This only records the mode and always returns 0. */
KADMO_API int cp210x_set_nonblocking(cp210x_device* dev, int nonblock)
{
    if (dev)
        dev->bBlocking = !nonblock;
    return 0;
}

/* ---- line configuration ---- */

static int request_out(cp210x_device* dev, uint8_t request, uint16_t value,
                       unsigned char* data, uint16_t length)
{
    /* This returns libusb's result: the byte count on success, a negative error otherwise. */
    return libusb_control_transfer(dev->hDevice, REQTYPE_HOST_TO_DEVICE, request, value,
                                   (uint16_t)dev->nInterface, data, length,
                                   CONTROL_TIMEOUT_MS);
}

/* 0 when exactly `length` bytes came back. */
static int request_in(cp210x_device* dev, uint8_t request, unsigned char* data,
                      uint16_t length)
{
    /* A reply shorter than asked for counts as a failure. */
    int r = libusb_control_transfer(dev->hDevice, REQTYPE_DEVICE_TO_HOST, request, 0,
                                    (uint16_t)dev->nInterface, data, length,
                                    CONTROL_TIMEOUT_MS);
    return r == (int)length ? 0 : -1;
}

static int get_word(cp210x_device* dev, uint8_t request, unsigned* value)
{
    unsigned char bytes[2];
    /* The two bytes form a little-endian word. */
    if (request_in(dev, request, bytes, sizeof(bytes)) != 0)
        return -1;
    *value = (unsigned)bytes[0] | ((unsigned)bytes[1] << 8);
    return 0;
}

static int get_flow(cp210x_device* dev, uint32_t words[4])
{
    unsigned char bytes[16];
    if (request_in(dev, REQ_GET_FLOW, bytes, sizeof(bytes)) != 0)
        return -1;
    /* Each of the four words is four little-endian bytes, the layout set_flow writes back. */
    for (int w = 0; w < 4; ++w)
        words[w] = (uint32_t)bytes[4 * w] | ((uint32_t)bytes[4 * w + 1] << 8) |
                   ((uint32_t)bytes[4 * w + 2] << 16) | ((uint32_t)bytes[4 * w + 3] << 24);
    return 0;
}

static int set_flow(cp210x_device* dev, const uint32_t words[4])
{
    unsigned char bytes[16];
    for (int w = 0; w < 4; ++w) {
        bytes[4 * w] = (unsigned char)(words[w] & 0xFF);
        bytes[4 * w + 1] = (unsigned char)((words[w] >> 8) & 0xFF);
        bytes[4 * w + 2] = (unsigned char)((words[w] >> 16) & 0xFF);
        bytes[4 * w + 3] = (unsigned char)((words[w] >> 24) & 0xFF);
    }
    return request_out(dev, REQ_SET_FLOW, 0, bytes, sizeof(bytes));
}

/* The enable value is exactly 1 or 0, and libusb's result is returned unchanged. */
KADMO_API int cp210x_set_IFC(cp210x_device* dev, int enable)
{
    if (!dev)
        return -1;
    return request_out(dev, REQ_IFC_ENABLE, enable ? 1 : 0, NULL, 0);
}

/* The cached flags are the starting point, so any field whose read fails keeps its cached bits.
   Each field of the line word is translated into flags, and fields the flags cannot express are
   written back in a supported form. The result goes to nCflag and, when `cflag` is given, to the
   caller. The divisor cache changes only on a successful, non-zero read. */
KADMO_API void cp210x_get_termios(cp210x_device* dev, unsigned* cflag)
{
    if (!dev)
        return;
    unsigned divisor = 0;
    if (get_word(dev, REQ_GET_BAUDDIV, &divisor) == 0 && divisor != 0)
        dev->nDivisor = (int)divisor;

    unsigned flags = dev->nCflag;
    unsigned line = 0;
    if (get_word(dev, REQ_GET_LINE_CTL, &line) == 0) {
        unsigned repaired = line;
        flags &= ~CP210X_CSIZE;
        /* For example, a line word of 0x0810 has data field 8, which gives CS8; parity field 0x10,
           which gives PARENB and PARODD; and stop field 0, which gives one stop bit and no CSTOPB. */
        switch ((line & LINE_DATA_MASK) >> 8) {
        case 5: flags |= CP210X_CS5; break;
        case 6: flags |= CP210X_CS6; break;
        case 7: flags |= CP210X_CS7; break;
        case 8: flags |= CP210X_CS8; break;
        default:
            /* Any data size other than 5 to 8 is reported as CS8, and 8 is the value written back
               to the bridge. */
            flags |= CP210X_CS8;
            repaired = (repaired & ~LINE_DATA_MASK) | 0x0800u;
            break;
        }
        switch (line & LINE_PARITY_MASK) {
        case LINE_PARITY_NONE:
            flags &= ~CP210X_PARENB;
            break;
        case LINE_PARITY_ODD:
            flags |= CP210X_PARENB | CP210X_PARODD;
            break;
        case LINE_PARITY_EVEN:
            flags = (flags | CP210X_PARENB) & ~CP210X_PARODD;
            break;
        default:  /* mark, space or unknown: no parity */
            flags &= ~CP210X_PARENB;
            repaired = (repaired & ~LINE_PARITY_MASK) | LINE_PARITY_NONE;
            break;
        }
        flags &= ~CP210X_CSTOPB;
        switch (line & LINE_STOP_MASK) {
        case LINE_STOP_1:
            break;
        case LINE_STOP_2:
            flags |= CP210X_CSTOPB;
            break;
        default:  /* one and a half or unknown: one stop bit */
            repaired = (repaired & ~LINE_STOP_MASK) | LINE_STOP_1;
            break;
        }
        /* Settings the flags cannot express are put back on the bridge one
         * at a time, each from what the bridge holds now. */
        if ((repaired & LINE_DATA_MASK) != (line & LINE_DATA_MASK)) {
            line = (line & ~LINE_DATA_MASK) | (repaired & LINE_DATA_MASK);
            request_out(dev, REQ_SET_LINE_CTL, (uint16_t)line, NULL, 0);
        }
        if ((repaired & LINE_PARITY_MASK) != (line & LINE_PARITY_MASK)) {
            line = (line & ~LINE_PARITY_MASK) | (repaired & LINE_PARITY_MASK);
            request_out(dev, REQ_SET_LINE_CTL, (uint16_t)line, NULL, 0);
        }
        if ((repaired & LINE_STOP_MASK) != (line & LINE_STOP_MASK)) {
            line = (line & ~LINE_STOP_MASK) | (repaired & LINE_STOP_MASK);
            request_out(dev, REQ_SET_LINE_CTL, (uint16_t)line, NULL, 0);
        }
    }

    uint32_t flow[4];
    if (get_flow(dev, flow) == 0) {
        /* Only the CTS handshake bit of flow word 0 is read. When the flow read fails, the cached
           CRTSCTS bit stays as it was. */
        if (flow[0] & FLOW_CTS_HANDSHAKE)
            flags |= CP210X_CRTSCTS;
        else
            flags &= ~CP210X_CRTSCTS;
    }
    dev->nCflag = flags;
    if (cflag)
        *cflag = flags;
}

/* The divisor of the bridge's baud generator for `speed`, rounded to the
 * nearest; 0 when no divisor gives that speed (speed 0 or far too high). */
static unsigned divisor_for(unsigned speed)
{
    if (speed == 0)
        return 0;
    /* The divisor is rounded to the nearest. For 115200 baud, (3686400 + 57600) / 115200 truncates
       32.5 to 32; for 9600, it gives 384. Speeds above about twice the clock round to 0. */
    return (BAUD_CLOCK + speed / 2) / speed;
}

/* Replaces the bits of `mask` in the bridge's line control word. */
static void change_line(cp210x_device* dev, unsigned mask, unsigned bits)
{
    /* When the read fails, nothing is written. The result of the write is not checked. */
    unsigned line = 0;
    if (get_word(dev, REQ_GET_LINE_CTL, &line) != 0)
        return;
    line = (line & ~mask) | (bits & mask);
    request_out(dev, REQ_SET_LINE_CTL, (uint16_t)line, NULL, 0);
}

/* A speed the divisor cannot express returns -1 before anything is sent. Speed 56 needs a divisor
   of 65829, which is above 0xFFFF, while speed 57 gives 64674. After the divisor, only the fields
   whose flag bits differ from nCflag are changed. The result is set_flow's result when flow
   control changed, and otherwise the mask of changed bits, which is 0 when nothing changed. */
KADMO_API int cp210x_set_termios(cp210x_device* dev, unsigned cflag, unsigned speed)
{
    if (!dev)
        return -1;
    unsigned divisor = divisor_for(speed);
    if (divisor == 0 || divisor > 0xFFFF)
        return -1;
    /* When the request fails, the cached divisor stays, so the next call tries again. */
    if ((int)divisor != dev->nDivisor &&
        request_out(dev, REQ_SET_BAUDDIV, (uint16_t)divisor, NULL, 0) == 0)
        dev->nDivisor = (int)divisor;

    unsigned old = dev->nCflag;
    unsigned changed = old ^ cflag;
    if (changed & CP210X_CSIZE) {
        unsigned bits;
        switch (cflag & CP210X_CSIZE) {
        case CP210X_CS5: bits = 5; break;
        case CP210X_CS6: bits = 6; break;
        case CP210X_CS7: bits = 7; break;
        /* Any size other than CS5, CS6 or CS7 is written as 8 data bits. */
        default: bits = 8; break;
        }
        change_line(dev, LINE_DATA_MASK, bits << 8);
    }
    if (changed & (CP210X_PARENB | CP210X_PARODD)) {
        unsigned parity = LINE_PARITY_NONE;
        if (cflag & CP210X_PARENB)
            parity = (cflag & CP210X_PARODD) ? LINE_PARITY_ODD : LINE_PARITY_EVEN;
        change_line(dev, LINE_PARITY_MASK, parity);
    }
    if (changed & CP210X_CSTOPB)
        change_line(dev, LINE_STOP_MASK, (cflag & CP210X_CSTOPB) ? LINE_STOP_2 : LINE_STOP_1);
    if (changed & CP210X_CRTSCTS) {
        uint32_t flow[4] = {0, 0, 0, 0};
        /* When the flow read fails, the words start from zero. Enabling sets the CTS handshake bit
           that cp210x_get_termios reads back. */
        get_flow(dev, flow);
        if (cflag & CP210X_CRTSCTS) {
            flow[0] = (flow[0] & ~0x7Bu) | 0x09u;
            flow[1] = 0x80u;
        } else {
            flow[0] = (flow[0] & ~0x7Bu) | 0x01u;
            flow[1] |= 0x40u;
        }
        return set_flow(dev, flow);
    }
    return (int)changed;
}

/* Each line named in `set` gets its value bit and its write bit. A line named in `clear` keeps its
   write bit and loses its value bit, so the bridge drives it low. Lines in neither have no write
   bit and stay unchanged; a line in both ends up cleared. For example, setting RTS and clearing
   DTR gives 0x0302. This returns 1 whatever the request did. */
KADMO_API int cp210x_tiocmset_port(cp210x_device* dev, unsigned set, unsigned clear)
{
    if (!dev)
        return -1;
    unsigned word = 0;
    if (set & CP210X_TIOCM_RTS)
        word |= MHS_RTS | MHS_WRITE_RTS;
    if (set & CP210X_TIOCM_DTR)
        word |= MHS_DTR | MHS_WRITE_DTR;
    if (clear & CP210X_TIOCM_RTS)
        word = (word & ~MHS_RTS) | MHS_WRITE_RTS;
    if (clear & CP210X_TIOCM_DTR)
        word = (word & ~MHS_DTR) | MHS_WRITE_DTR;
    request_out(dev, REQ_SET_MHS, (uint16_t)word, NULL, 0);
    return 1;
}

KADMO_API int cp210x_dtr_rts(cp210x_device* dev, int on)
{
    unsigned lines = CP210X_TIOCM_DTR | CP210X_TIOCM_RTS;
    /* Both DTR and RTS are set together or cleared together. */
    return on ? cp210x_tiocmset_port(dev, lines, 0) : cp210x_tiocmset_port(dev, 0, lines);
}
