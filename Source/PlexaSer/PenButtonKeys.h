// The codes of a pen's front and back buttons, shared by the Melkat and Sabu
// boards: the companion's pen settings (element "MelkPANSET" of the board's
// section) pick each code from an 11-entry list, or the default pair.
//
// Threads: Load runs on the worker (Init) and on the main thread (Control 4,
// the companion changed the settings) while the worker reads the codes; the
// codes live under a mutex and are read into the caller's buffer.
#ifndef SLATEWICK_PENBUTTONKEYS_H
#define SLATEWICK_PENBUTTONKEYS_H

#include <wx/string.h>

#include <mutex>

class CSidekeyProcess;

class CPenButtonKeys {
public:
    enum { CODE_LEN = 4, CHOICES = 11 };

    // The code of list index `index`, null outside 0..10.
    static const char* Choice(int index);

    // The codes the settings pick: true with both set for Is_Default 1 (the
    // default pair) or Is_Default 0 with both indices in the list; false
    // (outputs untouched) otherwise.
    static bool Resolve(int isDefault, int front, int back, const char*& frontCode,
                        const char*& backCode);

    // Reads the settings of the work type's section, prints the codes and
    // hands them to the side-key process (when given). Always true.
    bool Load(const wxString& workType, CSidekeyProcess* sidekey);

    // The current codes, empty before a setting picked them. Copies into the
    // caller's buffer so the report path allocates nothing.
    void Front(char (&out)[CODE_LEN + 1]) const;
    void Back(char (&out)[CODE_LEN + 1]) const;

private:
    mutable std::mutex m_mutex;
    char m_szFront[CODE_LEN + 1] = "";
    char m_szBack[CODE_LEN + 1] = "";
};

#endif
