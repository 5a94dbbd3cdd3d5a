/*
 * Turns the companion's advise requests into control calls on the bound worker. A start-advise
 * maps its topic and numeric item to a Control code and, only when a worker is bound, records the
 * item that later advises go to. Stop-advise and disconnect cancel orientation and size reporting;
 * a disconnect with no worker bound rescans video instead. The item sits under a mutex because
 * AdviseItem reads it while start-advise may replace it.
 */
#include "MyConnection.h"

#include "CCompanionBinding.h"
#include "WorkControl.h"

#include <wx/socket.h>

#include <climits>
#include <cstdio>

MyConnection::MyConnection() = default;

wxString MyConnection::GetItem() const
{
    std::lock_guard<std::mutex> lock(m_itemMutex);
    return m_strItem;
}

int MyConnection::ItemNumber(const wxString& item)
{
    // The item's number is its leading decimal digits: parsing stops at the
    // first other character (a sign included), no digits give 0. A number
    // beyond the range of an int stays at the largest int instead of
    // wrapping into a small one.
    long long v = 0;
    for (size_t i = 0; i < item.length() && item[i] >= '0' && item[i] <= '9'; ++i) {
        v = v * 10 + (item[i] - '0');
        // The check runs after each digit, so v never passes INT_MAX before the next multiply. For
        // example, "3000000000" returns INT_MAX on its tenth digit, "12ab" gives 12 and "-3" gives
        // 0.
        if (v > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(v);
}

bool MyConnection::OnStartAdvise(const wxString& topic, const wxString& item)
{
    // With no worker bound the advise is refused: no command runs and the previous item stays.
    if (!CCompanionBinding::Get().IsBound())
        return false;
    StartCommand(topic, item);
    std::lock_guard<std::mutex> lock(m_itemMutex);
    m_strItem = item;
    return true;
}

void MyConnection::StartCommand(const wxString& topic, const wxString& item)
{
    CCompanionBinding& work = CCompanionBinding::Get();
    // The number is parsed for every topic. DriversSet compares the item as text instead, so
    // "auto2" gives n = 0 here.
    int n = ItemNumber(item);
    if (topic == "Orient") {
        work.Control(CONTROL_ORIENT_SCREEN, n);
    } else if (topic == "SideKey") {
        // A SideKey item of 0, or one that does not start with a digit, reloads the side keys
        // instead of orienting them.
        if (n > 0)
            work.Control(CONTROL_ORIENT_SIDEKEY, n);
        else
            work.Control(CONTROL_SIDEKEY_RELOAD, 0);
    } else if (topic == "PENSET") {
        // The flush makes the line appear at once even when stdout is a buffered pipe.
        std::printf("PENSET\n");
        std::fflush(stdout);
        work.Control(CONTROL_PEN_SETTINGS, 0);
    } else if (topic == "PENTRAYSET") {
        std::printf("PENTRAYSET\n");
        std::fflush(stdout);
        work.Control(CONTROL_PEN_TRAY, 0);
    } else if (topic == "SetSpeed") {
        work.Control(CONTROL_SPEED, n);
    } else if (topic == "DriversSet") {
        if (item == "save")
            work.Control(CONTROL_RELOAD_SETTINGS, 0);
        else if (item == "data")
            work.Control(CONTROL_SIZE_REPORT, 1);
        else if (item.length() == 5 && item.StartsWith("auto") && item[4] >= '0' &&
                 item[4] <= '3') {
            // Only five-character items "auto0" to "auto3" reach this point: "auto2" gives mode 2,
            // while "auto4" or "auto12" do nothing.
            int mode = item[4] - '0';
            work.Control(CONTROL_AUTO, mode);
            if (mode == 1) {
                std::printf("auto1\n");
                std::fflush(stdout);
            }
        }
    }
}

bool MyConnection::OnStopAdvise(const wxString& topic, const wxString& item)
{
    CCompanionBinding& work = CCompanionBinding::Get();
    // Stop-advise still reports success when nothing is bound, since there is nothing to cancel.
    if (!work.IsBound())
        return true;
    // Orient and SideKey share one cancel. Only the "data" item of DriversSet ends size reporting,
    // and other topics change nothing.
    if (topic == "Orient" || topic == "SideKey")
        work.Control(CONTROL_ORIENT_CANCEL, 0);
    else if (topic == "DriversSet" && item == "data")
        work.Control(CONTROL_SIZE_REPORT, 0);
    return true;
}

bool MyConnection::OnDisconnect()
{
    // The object stays with the server until the next connection replaces it.
    CCompanionBinding& work = CCompanionBinding::Get();
    // A bound worker has orientation and size reporting cancelled. Without one, only the video
    // scan runs again.
    if (work.IsBound()) {
        work.Control(CONTROL_ORIENT_CANCEL, 0);
        work.Control(CONTROL_SIZE_REPORT, 0);
    } else {
        work.RescanVideo();
    }
    return true;
}

bool MyConnection::OnExecute(const wxString&, const void*, size_t, wxIPCFormat)
{
    return false;
}

bool MyConnection::AdviseItem(const void* data, size_t size)
{
    wxString item = GetItem();
    // The item is copied under the lock first, so Advise runs without holding the mutex. Before
    // any accepted start-advise, or without a connected socket, nothing is sent.
    if (item.empty() || !m_sock || !m_sock->IsConnected())
        return false;
    return Advise(item, data, size, wxIPC_PRIVATE);
}
