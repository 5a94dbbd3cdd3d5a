// The calibration run's connection to the driver's IPC server: one topic
// ("Orient" or "SideKey"), one advise loop whose item is the number of
// marks, and the driver's "fin" after each captured mark.
#ifndef SLATEWICK_CORIENTLINK_H
#define SLATEWICK_CORIENTLINK_H

#include <wx/sckipc.h>

#include <functional>
#include <memory>
#include <string>

class COrientConnection : public wxTCPConnection {
public:
    bool OnAdvise(const wxString& topic, const wxString& item, const void* data, size_t size,
                  wxIPCFormat format) override;
    bool OnDisconnect() override;
    bool IsGone() const { return m_bGone; }

    std::function<void()> onFin;   // the driver captured a mark
    std::function<void()> onGone;  // the driver closed the connection

private:
    bool m_bGone = false;
};

// True when an advise's data is the driver's "fin".
bool IsFinAdvise(const void* data, size_t size);

class COrientLink {
public:
    enum Result {
        LINK_OK,
        LINK_NO_DRIVER, // nothing answers on the port, or the topic is refused
        LINK_NO_BOARD,  // the driver has no board bound (it refuses the advise)
    };

    COrientLink();
    ~COrientLink();

    // Connects with `topic` on the local driver's port and starts the advise
    // loop on `item`.
    Result Open(int port, const char* topic, const std::string& item);
    // Ends the advise loop (the driver leaves the calibration and keeps the
    // calibration it had) and disconnects.
    void Cancel();
    // Disconnects after a completed run.
    void Close();

    COrientConnection* Connection() { return m_pConnection.get(); }

private:
    std::unique_ptr<COrientConnection> m_pConnection;
    wxString m_strItem;
};

#endif
