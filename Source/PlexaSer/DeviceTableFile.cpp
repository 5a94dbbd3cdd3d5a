/*
 * Reads devices.conf, whose lines are "vendor product kind baud worktype", and appends the valid
 * entries to a device table, adding a message for each refused line. LoadDeviceTableFile reads at
 * most 64 KiB and passes the text to ParseDeviceTableText. That function splits each line with
 * Fields, checks it with ParseEntry, skips ids already in the table (including entries added from
 * earlier lines) and stops after DEVICES_CONF_MAX_ENTRIES additions. A missing file adds nothing
 * and raises no message.
 */
#include "DeviceTableFile.h"

#include "BoardTraits.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A line longer than this is not a device entry.
const size_t kMaxLineLength = 256;
// A file longer than this is read up to here.
const size_t kMaxFileSize = 64 * 1024;

// The fields of `line` up to a "#", split at spaces and tabs.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        // "#" ends the line's content even in the middle of a field, and "\r" separates fields so
        // CRLF files parse. Example: "1477 1224 1 0 22 # pen" gives five fields.
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

bool AllOf(const std::string& text, size_t from, int (*pred)(int))
{
    // An empty range fails, so an empty text or nothing after a prefix is refused.
    if (from >= text.size())
        return false;
    for (size_t i = from; i < text.size(); ++i)
        if (!pred(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// A USB id: 1 to 4 hexadecimal digits, with or without "0x".
bool ParseUsbId(const std::string& text, int* out)
{
    // A bare "0x" keeps from at 0 and then fails on the 'x'; "0x1477" checks the four digits after
    // the prefix, and "12345" fails the length check.
    size_t from = (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 2 : 0;
    if (!AllOf(text, from, isxdigit) || text.size() - from > 4)
        return false;
    *out = static_cast<int>(std::strtol(text.c_str() + from, nullptr, 16));
    return true;
}

// A decimal number from 0 to 'max'.
bool ParseDecimal(const std::string& text, long max, int* out)
{
    // Only digits are allowed, so there is no sign, and errno catches values beyond long. Example:
    // a speed of "2147483648" exceeds the 0x7FFFFFFF limit and is refused.
    if (!AllOf(text, 0, isdigit) || text.size() > 10)
        return false;
    errno = 0;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || v > max)
        return false;
    *out = static_cast<int>(v);
    return true;
}

std::string Prefix(int lineNo)
{
    return "devices.conf:" + std::to_string(lineNo) + ": ";
}

std::string Ids(int vendor, int product)
{
    char text[16];
    // Four lowercase hex digits each, in lsusb's vendor:product form, such as "1477:1224".
    std::snprintf(text, sizeof text, "%04x:%04x", vendor, product);
    return text;
}

bool InTable(const std::vector<DeviceInfo>& table, int vendor, int product)
{
    for (const DeviceInfo& e : table)
        if (e.nVendorId == vendor && e.nProductId == product)
            return true;
    return false;
}

// The entry of one line with five fields, or the reason it is refused.
bool ParseEntry(const std::vector<std::string>& f, DeviceInfo* entry, std::string* why)
{
    int vendor, product, kind, baud, workType;
    // The first check that fails sets the reason. The kind is parsed with a loose limit and
    // range-checked separately so the two messages differ. Only serial boards are required to have
    // a nonzero speed. The entry is built in DeviceInfo's field order, product before vendor.
    if (!ParseUsbId(f[0], &vendor)) {
        *why = "bad vendor id \"" + f[0] + "\" (hexadecimal, as lsusb prints it)";
    } else if (!ParseUsbId(f[1], &product)) {
        *why = "bad product id \"" + f[1] + "\" (hexadecimal, as lsusb prints it)";
    } else if (!ParseDecimal(f[2], 1000, &kind)) {
        *why = "bad kind \"" + f[2] + "\" (1 HID, 2 serial, 3 camera)";
    } else if (kind < DEVICE_KIND_HID || kind > DEVICE_KIND_CAMERA) {
        *why = "unknown kind " + f[2] + " (1 HID, 2 serial, 3 camera)";
    } else if (!ParseDecimal(f[3], 0x7FFFFFFF, &baud)) {
        *why = "bad speed \"" + f[3] + "\" (decimal bit/s, 0 for HID and camera boards)";
    } else if (!ParseDecimal(f[4], 1000, &workType)) {
        *why = "bad work type \"" + f[4] + "\" (decimal)";
    } else if (!HasBoardClass(workType) && !IsPlaceholderWorkType(workType)) {
        *why = "work type " + f[4] + " has no board class in this build";
    } else if (kind == DEVICE_KIND_SERIAL && baud == 0) {
        *why = "a serial board needs a speed";
    } else {
        *entry = DeviceInfo{product, vendor, kind, baud, nullptr, workType, 0};
        return true;
    }
    return false;
}

} // namespace

int ParseDeviceTableText(const std::string& text, std::vector<DeviceInfo>& table,
                         std::vector<std::string>& messages)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    int added = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // An overlong line is skipped whole before splitting, yet it still counts toward the line
        // numbers in later messages.
        if (line.size() > kMaxLineLength) {
            messages.push_back(Prefix(lineNo) + "line too long, skipped");
            continue;
        }
        std::vector<std::string> f = Fields(line);
        if (f.empty())
            continue;
        if (f.size() != 5) {
            messages.push_back(Prefix(lineNo) + std::to_string(f.size()) +
                               " fields, expected 5 (vendor product kind baud worktype), skipped");
            continue;
        }
        DeviceInfo entry;
        std::string why;
        if (!ParseEntry(f, &entry, &why)) {
            messages.push_back(Prefix(lineNo) + why + ", skipped");
            continue;
        }
        // Ids already present, whether passed in by the caller or added from an earlier line, keep
        // their first entry.
        if (InTable(table, entry.nVendorId, entry.nProductId)) {
            messages.push_back(Prefix(lineNo) + Ids(entry.nVendorId, entry.nProductId) +
                               " is already in the device table, ignored");
            continue;
        }
        // Only lines actually added count toward the limit, and the break also refuses every line
        // after this one.
        if (added == DEVICES_CONF_MAX_ENTRIES) {
            messages.push_back(Prefix(lineNo) + "more than " +
                               std::to_string(DEVICES_CONF_MAX_ENTRIES) +
                               " entries, this line and the rest are refused");
            break;
        }
        table.push_back(entry);
        ++added;
    }
    return added;
}

int LoadDeviceTableFile(const char* path, std::vector<DeviceInfo>& table,
                        std::vector<std::string>& messages)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A missing file (ENOENT) is normal and stays silent; any other open failure is reported.
        if (errno != ENOENT)
            messages.push_back(std::string("devices.conf: cannot read ") + path + ": " +
                               std::strerror(errno));
        return 0;
    }
    // Reading one byte beyond the cap shows whether the file is larger. Example: a 70000-byte file
    // reads 65537 bytes and is cut to 65536 with a message, while a file of exactly 65536 bytes
    // raises none.
    std::string text(kMaxFileSize + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxFileSize) {
        text.resize(kMaxFileSize);
        messages.push_back("devices.conf: larger than " + std::to_string(kMaxFileSize / 1024) +
                           " KiB, the rest is ignored");
    }
    return ParseDeviceTableText(text, table, messages);
}
