/* A minimal separately started HID client for the standalone program's
   test: opens 1477:1224, writes the Zorvik start command, prints two reports. */
#include <hidapi/hidapi.h>
#include <stdio.h>

int main(void)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    hid_device* h = hid_open(0x1477, 0x1224, NULL);
    if (!h) {
        printf("probe: no board\n");
        return 1;
    }
    unsigned char start[64] = {2, 1, 1};
    printf("probe wrote %d\n", hid_write(h, start, sizeof(start)));
    for (int k = 0; k < 2; k++) {
        unsigned char b[64];
        int n = hid_read_timeout(h, b, sizeof(b), 3000);
        printf("probe read %d: %02X %02X %02X %02X\n", n, b[0], b[1], b[3], b[4]);
    }
    hid_close(h);
    hid_exit();
    return 0;
}
