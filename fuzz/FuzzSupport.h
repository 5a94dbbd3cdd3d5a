// What every fuzz target shares: one application object for wxGetApp(), the
// framework started (a display is needed: scripts/fuzz.sh runs the targets
// under a private X server), and a private driver home with the repository's
// config.xml as the working directory. The driver's console lines go to
// /dev/null unless SLATEWICK_FUZZ_VERBOSE is set.
#ifndef SLATEWICK_FUZZ_FUZZSUPPORT_H
#define SLATEWICK_FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Sets up once; later calls do nothing.
void Start();

// The private home (working directory) and its config.xml.
const std::string& Home();
std::string ConfigPath();

// Writes `text` as the home's config.xml.
void WriteConfig(const std::string& text);
// The repository's config.xml, as the home holds it after Start.
const std::string& DefaultConfig();

// Stops the run with a message on stderr (a finding).
[[noreturn]] void Fail(const char* what);

// Reads the input from the front: bytes, then zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    int32_t I32()
    {
        uint32_t v = U16();
        v |= static_cast<uint32_t>(U16()) << 16;
        return static_cast<int32_t>(v);
    }
    // Eight bytes as a double, any bit pattern (NaN and infinities too).
    double Double();
    size_t Left() const { return m_size - m_pos; }
    const uint8_t* Here() const { return m_data + m_pos; }
    void Skip(size_t n) { m_pos += n < Left() ? n : Left(); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace fuzzsupport

#endif
