// One connection of the companion software to the driver's IPC server. Its
// topic names the function (calibration, side keys, pen settings, ...);
// start-advise requests carry the function's argument as the item, and the
// driver's later advises go to the item of the last accepted request.
#ifndef SLATEWICK_MYCONNECTION_H
#define SLATEWICK_MYCONNECTION_H

#include <wx/sckipc.h>

#include <mutex>

class MyConnection : public wxTCPConnection {
public:
    MyConnection();

    bool OnStartAdvise(const wxString& topic, const wxString& item) override;
    bool OnStopAdvise(const wxString& topic, const wxString& item) override;
    bool OnDisconnect() override;
    // Execute requests are refused. The framework's own default would also
    // refuse, but only after raising an assertion, which in this program
    // opens a dialog on the user's screen and stops the main loop until
    // someone closes it: any local client could do that.
    bool OnExecute(const wxString& topic, const void* data, size_t size,
                   wxIPCFormat format) override;

    // The item of the last accepted start-advise, empty until then (read by
    // the worker's advises while the main thread may set it).
    wxString GetItem() const;
    // Advises `data` on the current item; false without an item.
    bool AdviseItem(const void* data, size_t size);

private:
    void StartCommand(const wxString& topic, const wxString& item);
    static int ItemNumber(const wxString& item);

    mutable std::mutex m_itemMutex;
    wxString m_strItem;
};

#endif
