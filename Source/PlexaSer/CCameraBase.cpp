// The camera interface's do-nothing behaviour.
#include "CCameraBase.h"

CCameraBase::~CCameraBase() = default;

void CCameraBase::ConvertToRGB(unsigned char*) {}

void CCameraBase::ConvertToGrey(unsigned char*) {}

bool CCameraBase::Open(const char*, int, int, int)
{
    // Reports success without touching any device or keeping the size and rate, so callers go on
    // as if a camera opened.
    return true;
}

bool CCameraBase::SetControl(unsigned, int)
{
    return true;
}

bool CCameraBase::Capture(int, int)
{
    // Returns true at once without waiting, while both conversions leave `out` unchanged.
    return true;
}

int CCameraBase::GetControlMin(unsigned)
{
    // Minimum, maximum and default are all 0 for every control index.
    return 0;
}

int CCameraBase::GetControlMax(unsigned)
{
    return 0;
}

int CCameraBase::GetControlDefault(unsigned)
{
    return 0;
}
