// Marker records and their recognition.
#include "CamRecords.h"

#include <cstring>

CamDetection MakeMarker(unsigned char value)
{
    CamDetection record;
    // Padding bytes are filled as well, so IsMarker, which compares every byte, recognises a
    // record built here.
    std::memset(&record, value, sizeof record);
    return record;
}

CamDetection EmptyDetection()
{
    return MakeMarker(0);
}

bool IsMarker(const CamDetection& record, unsigned char value)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    // The comparison is bytewise over the whole record, padding included.
    for (size_t i = 0; i < sizeof record; ++i) {
        if (bytes[i] != value)
            return false;
    }
    return true;
}
