// The monitor the board is mounted on, followed on the main thread.
//
// With a monitor named in the settings, the board maps onto that monitor's
// rectangle instead of the whole screen. The watch reads the RandR monitors
// over an X connection of its own, publishes the geometry for the work
// threads and the conversion, and follows RandR's screen changes (a monitor
// plugged in or out, a new layout) from the main loop, printing one console
// line whenever the rectangle it publishes changes.
#ifndef SLATEWICK_CMONITORWATCH_H
#define SLATEWICK_CMONITORWATCH_H

#include "ScreenGeometry.h"

#include <wx/evtloopsrc.h>

#include <memory>
#include <string>

typedef struct _XDisplay Display;

class CMonitorWatch : public wxEventLoopSourceHandler {
public:
    explicit CMonitorWatch(const std::string& wanted);
    ~CMonitorWatch() override;
    CMonitorWatch(const CMonitorWatch&) = delete;
    CMonitorWatch& operator=(const CMonitorWatch&) = delete;

    // Opens the connection, publishes the geometry and starts watching;
    // false without a display (nothing is published then).
    bool Start();
    // Reads the monitors again and publishes what changed; true when the
    // published geometry changed.
    bool Refresh();
    const ScreenGeometry& Geometry() const { return m_geometry; }

    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

    // The console line for a geometry: on the monitor, or the whole screen
    // because the monitor is not there.
    static std::string Describe(const std::string& wanted, const ScreenGeometry& g, bool found);

private:
    // Takes every queued event; true when one of them was RandR's.
    bool DrainEvents();

    std::string m_strWanted;
    Display* m_pDisplay;
    int m_nEventBase;
    std::unique_ptr<wxEventLoopSource> m_pSource;
    ScreenGeometry m_geometry;
    bool m_bFound;
};

#endif
