/*
 * Serialises a BoardType into the standard descriptors umockdev serves: a device descriptor with
 * the type's ids, a configuration descriptor whose interfaces, HID class descriptors and endpoints
 * follow in spec order, and string descriptors from its texts. The root hub descriptors depend
 * only on the bus number, and Hex turns bytes into uppercase pairs for logs.
 */
#include "UsbDescriptors.h"

#include <cstdio>

namespace vusb {

namespace {

void AppendLe16(Bytes& out, int value)
{
    out.push_back((uint8_t)(value & 0xFF));
    out.push_back((uint8_t)((value >> 8) & 0xFF));
}

void AppendInterface(Bytes& out, const InterfaceSpec& intf)
{
    // The endpoint count comes from the spec, so each listed endpoint appears right after its
    // interface.
    Bytes desc{9, 4, intf.number, 0, (uint8_t)intf.endpoints.size(),
               intf.cls, intf.subclass, intf.protocol, 0};
    out.insert(out.end(), desc.begin(), desc.end());
    // Only HID-class interfaces get a HID descriptor, which carries the report descriptor's
    // length.
    if (intf.cls == 3) {
        Bytes hid{9, 0x21, 0x11, 0x01, 0, 1, 0x22};
        AppendLe16(hid, (int)intf.reportDescriptor.size());
        out.insert(out.end(), hid.begin(), hid.end());
    }
    for (const EndpointSpec& ep : intf.endpoints) {
        out.insert(out.end(), {7, 5, ep.address, ep.type});
        AppendLe16(out, ep.maxPacket);
        out.push_back(ep.interval);
    }
}

} // namespace

Bytes DeviceDescriptor(const BoardType& type)
{
    Bytes d{18, 1, 0x00, 0x02, 0, 0, 0, 64};
    AppendLe16(d, type.vendorId);
    AppendLe16(d, type.productId);
    AppendLe16(d, type.bcdDevice);
    d.insert(d.end(), {1, 2, 3, 1});
    return d;
}

Bytes ConfigDescriptor(const BoardType& type)
{
    Bytes body;
    for (const InterfaceSpec& intf : type.interfaces)
        AppendInterface(body, intf);
    Bytes c{9, 2};
    // The total length counts the 9-byte header plus every interface, HID and endpoint descriptor
    // appended above.
    AppendLe16(c, 9 + (int)body.size());
    c.insert(c.end(), {(uint8_t)type.interfaces.size(), 1, 0, 0x80, 50});
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

Bytes StringDescriptor(const BoardType& type, int index)
{
    // Index 0 lists the supported language ids instead of text.
    if (index == 0)
        return Bytes{4, 3, 0x09, 0x04};
    const std::string* text = index == 1 ? &type.manufacturer
                            : index == 2 ? &type.product
                            : index == 3 ? &type.serial : nullptr;
    if (!text)
        return Bytes();
    // Each char becomes a low byte with a zero high byte; "AB" gives 6, 3, 'A', 0, 'B', 0.
    Bytes d{(uint8_t)(2 + 2 * text->size()), 3};
    for (char ch : *text) {
        d.push_back((uint8_t)ch);
        d.push_back(0);
    }
    return d;
}

Bytes RootHubDescriptors(int bus)
{
    Bytes d{18, 1, 0x00, 0x02, 9, 0, 0, 64, 0x6B, 0x1D, 0x02, 0x00};
    // The hub's device release number follows the bus, so bus 2 gives 0x0602.
    AppendLe16(d, 0x0600 + bus);
    d.insert(d.end(), {3, 2, 1, 1});
    Bytes c{9, 2, 25, 0, 1, 1, 0, 0xE0, 0,
            9, 4, 0, 0, 1, 9, 0, 0, 0,
            7, 5, 0x81, 3, 4, 0, 12};
    d.insert(d.end(), c.begin(), c.end());
    return d;
}

std::string Hex(const Bytes& bytes)
{
    std::string out;
    // Two hex digits plus the terminating zero fit in four bytes.
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof(two), "%02X", b);
        out += two;
    }
    return out;
}

} // namespace vusb
