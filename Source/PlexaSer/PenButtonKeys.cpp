// The pen buttons' codes from the companion's pen settings.
#include "PenButtonKeys.h"

#include "CConfigXML.h"
#include "CSidekeyProcess.h"

#include <cstdio>
#include <cstring>

namespace {

// Choice(index) returns the entry at index, so order matters; indices 6 to 10 all give "pend"
// except 6, which gives "earh", and 5 also gives "pend".
const char* const kChoices[CPenButtonKeys::CHOICES] = {
    "anew", "save", "prev", "next", "moue", "pend", "earh", "pend", "pend", "pend", "pend",
};

const char* const kDefaultFront = "elfc";
const char* const kDefaultBack = "elbc";

// At most CODE_LEN characters are copied and the terminator is always written, which the array
// size leaves room for.
void CopyCode(char (&to)[CPenButtonKeys::CODE_LEN + 1], const char* from)
{
    size_t n = 0;
    for (; n < CPenButtonKeys::CODE_LEN && from[n]; ++n)
        to[n] = from[n];
    to[n] = '\0';
}

} // namespace

const char* CPenButtonKeys::Choice(int index)
{
    return index >= 0 && index < CHOICES ? kChoices[index] : nullptr;
}

bool CPenButtonKeys::Resolve(int isDefault, int front, int back, const char*& frontCode,
                             const char*& backCode)
{
    if (isDefault == 1) {
        frontCode = kDefaultFront;
        backCode = kDefaultBack;
        return true;
    }
    // An Is_Default other than 0 and 1, or front 3 with back 11, gives false.
    if (isDefault != 0 || !Choice(front) || !Choice(back))
        return false;
    frontCode = Choice(front);
    backCode = Choice(back);
    return true;
}

bool CPenButtonKeys::Load(const wxString& workType, CSidekeyProcess* sidekey)
{
    int isDefault = 0, front = 0, back = 0;
    const wxScopedCharBuffer section = workType.mb_str();
    CConfigXML cfg;
    // If the file does not open, all three values stay 0, so both buttons resolve to index 0,
    // "anew". The indices are read only when Is_Default is 0.
    if (cfg.Open(CONFIG_XML_PATH)) {
        cfg.ReadInt(section.data(), "MelkPANSET", "Is_Default", &isDefault, 0);
        if (isDefault == 0) {
            cfg.ReadInt(section.data(), "MelkPANSET", "FRONT", &front, 0);
            cfg.ReadInt(section.data(), "MelkPANSET", "BACK", &back, 0);
        }
    }
    cfg.Close();

    char frontNow[CODE_LEN + 1], backNow[CODE_LEN + 1];
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const char* f = nullptr;
        const char* b = nullptr;
        // A failed resolve keeps the previous codes. Copying under the lock gives a consistent
        // pair to print and hand on outside the mutex.
        if (Resolve(isDefault, front, back, f, b)) {
            CopyCode(m_szFront, f);
            CopyCode(m_szBack, b);
        }
        std::memcpy(frontNow, m_szFront, sizeof frontNow);
        std::memcpy(backNow, m_szBack, sizeof backNow);
    }
    std::printf("front:%s back:%s\n", frontNow, backNow);
    std::fflush(stdout);
    if (sidekey) {
        sidekey->SetFrontCode(frontNow);
        sidekey->SetBackCode(backNow);
    }
    return true;
}

void CPenButtonKeys::Front(char (&out)[CODE_LEN + 1]) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // out is a reference to an array, so sizeof out is CODE_LEN + 1 and the terminator is copied
    // too.
    std::memcpy(out, m_szFront, sizeof out);
}

void CPenButtonKeys::Back(char (&out)[CODE_LEN + 1]) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memcpy(out, m_szBack, sizeof out);
}
