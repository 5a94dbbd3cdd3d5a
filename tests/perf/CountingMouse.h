// A pointer injector for the per-report path measurements: the gesture logic
// above the primitives is the real one; each primitive only counts and keeps
// the last point, allocating nothing.
#ifndef SLATEWICK_PERFKIT_COUNTINGMOUSE_H
#define SLATEWICK_PERFKIT_COUNTINGMOUSE_H

#include "CMouseCtrlBase.h"

#include <atomic>

namespace perfkit {

class CountingMouse : public CMouseCtrlBase {
public:
    explicit CountingMouse(const wxString& section) : CMouseCtrlBase(section) {}
    int LeftDown() override { return Count(); }
    int RightDown() override { return Count(); }
    int LeftUp() override { return Count(); }
    int RightUp() override { return Count(); }
    int LeftPress() override { return Count(); }
    int MoveTo(int x, int y) override
    {
        m_nLastX = x;
        m_nLastY = y;
        ++m_nMoves;
        return Count();
    }

    long Calls() const { return m_nCalls; }
    long Moves() const { return m_nMoves; }
    int LastX() const { return m_nLastX; }
    int LastY() const { return m_nLastY; }

private:
    int Count() { return static_cast<int>(++m_nCalls); }

    std::atomic<long> m_nCalls{0};
    std::atomic<long> m_nMoves{0};
    std::atomic<int> m_nLastX{0};
    std::atomic<int> m_nLastY{0};
};

} // namespace perfkit

#endif
