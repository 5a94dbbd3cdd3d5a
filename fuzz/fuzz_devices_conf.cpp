// devices.conf text through its parser: the built-in table first, as the
// hot-plug thread loads it, then the user's lines.
#include "FuzzSupport.h"

#include "BoardTraits.h"
#include "DeviceTableFile.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The table starts as a copy of the built-in entries, so the parser sees them as the hot-plug
    // thread's loader does. The first `builtIn` entries are then the built-in ones and are skipped
    // by the checks below.
    std::vector<DeviceInfo> table(g_arrDeviceTable, g_arrDeviceTable + g_nDeviceTableSize);
    const size_t builtIn = table.size();
    std::vector<std::string> messages;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The parser appends what it accepts to `table`, adds its console lines to `messages` and
    // returns the count it appended.
    const int added = ParseDeviceTableText(text, table, messages);

    // A negative count fails here too, because the size comparison alone would not catch it once
    // the count is cast to size_t.
    if (added < 0 || static_cast<size_t>(added) != table.size() - builtIn)
        fuzzsupport::Fail("the count returned is not the number of entries appended");
    if (added > DEVICES_CONF_MAX_ENTRIES)
        fuzzsupport::Fail("more entries than the limit");
    std::set<std::pair<int, int>> ids;
    for (size_t i = 0; i < table.size(); ++i) {
        const DeviceInfo& e = table[i];
        if (i < builtIn)
            continue;
        if (e.nVendorId < 0 || e.nVendorId > 0xFFFF || e.nProductId < 0 || e.nProductId > 0xFFFF)
            fuzzsupport::Fail("an id outside 16 bits");
        if (e.nKind < DEVICE_KIND_HID || e.nKind > DEVICE_KIND_CAMERA)
            fuzzsupport::Fail("an unknown kind");
        if (e.pDevPath != nullptr)
            fuzzsupport::Fail("an entry with a device path");
        if (!HasBoardClass(e.nWorkType) && !IsPlaceholderWorkType(e.nWorkType))
            fuzzsupport::Fail("a work type without a class");
        if (e.nBaudRate < 0)
            fuzzsupport::Fail("a negative line speed");
        // The set holds the vendor and product pairs of the appended entries only, so two user
        // lines naming the same board fail.
        if (!ids.insert({e.nVendorId, e.nProductId}).second)
            fuzzsupport::Fail("the same ids twice");
        // Each appended entry is also compared against every built-in entry by its ids, so a user
        // line may not repeat a built-in board.
        for (size_t k = 0; k < builtIn; ++k)
            if (table[k].nVendorId == e.nVendorId && table[k].nProductId == e.nProductId)
                fuzzsupport::Fail("a built-in board added again");
    }
    // Every line the parser reported must stay within 4096 characters, however long the input line
    // was.
    for (const std::string& m : messages)
        if (m.size() > 4096)
            fuzzsupport::Fail("an unbounded console line");
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    return 0;
}
