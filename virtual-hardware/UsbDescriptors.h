// Standard USB descriptors of a virtual board, built from its BoardType.
#ifndef SLATEWICK_VUSB_USBDESCRIPTORS_H
#define SLATEWICK_VUSB_USBDESCRIPTORS_H

#include "BoardType.h"

namespace vusb {

Bytes DeviceDescriptor(const BoardType& type);
// The configuration descriptor with its interfaces, HID class descriptors
// and endpoints.
Bytes ConfigDescriptor(const BoardType& type);
// String descriptor `index`: 0 the language list, 1 manufacturer, 2
// product, 3 serial; empty for other indices.
Bytes StringDescriptor(const BoardType& type, int index);
// Descriptors of a root hub (device followed by configuration).
Bytes RootHubDescriptors(int bus);
std::string Hex(const Bytes& bytes);

} // namespace vusb

#endif
