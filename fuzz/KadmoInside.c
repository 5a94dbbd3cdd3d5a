/* The library's own source, compiled into the fuzz target so that its
 * completion handler and queue (static there) can be driven directly. */
#include "../libkadmo/cp210x.c"

#include "KadmoInside.h"

cp210x_device* kadmo_inside_open(void)
{
    /* calloc leaves the queue empty and its count zero. Setting bShutdown from the start means
       nothing is resubmitted and reads end with -1 once the queue is drained. */
    cp210x_device* h = calloc(1, sizeof(*h));
    if (!h)
        return NULL;
    h->bBlocking = 1;
    h->bShutdown = 1;
    h->nInputMaxPacket = 64;
    pthread_mutex_init(&h->mutex, NULL);
    pthread_cond_init(&h->condition, NULL);
    return h;
}

void kadmo_inside_arrive(cp210x_device* dev, const unsigned char* data, int length, int status)
{
    /* One static buffer serves every call, so arrivals must not overlap. The data is clamped to 0
       to 4096 bytes, and the transfer reports the full buffer as its length with the clamped count
       as actual_length. */
    static unsigned char buffer[4096];
    struct libusb_transfer transfer;
    memset(&transfer, 0, sizeof transfer);
    if (length < 0)
        length = 0;
    if (length > (int)sizeof buffer)
        length = (int)sizeof buffer;
    if (length > 0)
        memcpy(buffer, data, (size_t)length);
    transfer.buffer = buffer;
    transfer.length = (int)sizeof buffer;
    transfer.actual_length = length;
    transfer.status = (enum libusb_transfer_status)status;
    transfer.user_data = dev;
    read_completed(&transfer);
}

int kadmo_inside_queued(cp210x_device* dev)
{
    pthread_mutex_lock(&dev->mutex);
    int n = dev->nQueued;
    pthread_mutex_unlock(&dev->mutex);
    return n;
}

void kadmo_inside_clear(cp210x_device* dev)
{
    pthread_mutex_lock(&dev->mutex);
    /* Each packet is unlinked and freed under the mutex. Tail and count are then reset so the next
       arrival starts a fresh list. */
    while (dev->pInputQueue) {
        struct packet* p = dev->pInputQueue;
        dev->pInputQueue = p->next;
        free_packet(p);
    }
    dev->pQueueTail = NULL;
    dev->nQueued = 0;
    pthread_mutex_unlock(&dev->mutex);
}
