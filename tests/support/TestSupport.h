// Helpers shared by the tests.
#ifndef SLATEWICK_TESTSUPPORT_H
#define SLATEWICK_TESTSUPPORT_H

#include <functional>
#include <string>

namespace testsupport {

// Runs the application's event loop for `ms` milliseconds, or until `done`
// returns true (checked every few milliseconds). Returns whether `done` held.
bool RunEventLoop(int ms, const std::function<bool()>& done = nullptr);

// A fresh temporary directory laid out like the driver's home: Config/
// holds a copy of the shipped config.xml (or `configXml` when given).
// The directory is removed by the destructor.
class TempHome {
public:
    explicit TempHome(const std::string& configXml = std::string());
    ~TempHome();
    const std::string& Path() const { return m_path; }
    std::string ConfigPath() const { return m_path + "/Config/config.xml"; }
    // Makes this the working directory (restored by the destructor).
    void Enter();
    std::string ReadConfig() const;
    void WriteConfig(const std::string& text) const;

private:
    std::string m_path;
    std::string m_oldCwd;
};

// The project's source and build directories (from the test environment).
std::string SourceDir();
std::string BinaryDir();
std::string ReadFile(const std::string& path);

} // namespace testsupport

#endif
