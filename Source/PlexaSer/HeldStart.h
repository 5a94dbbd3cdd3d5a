// The start of a contact while its size is measured: the first two reports
// are held back, the third measures the contact and replays them, later
// reports pass at once. So the companion learns the tool before the stroke.
#ifndef SLATEWICK_HELDSTART_H
#define SLATEWICK_HELDSTART_H

class CHeldStart {
public:
    enum Step {
        HELD,            // the position is kept; no pointer event yet
        MEASURE_REPLAY,  // measure now, replay First() and Second(), then this one
        PASS,            // a later report: this position only
    };

    // The next report of the contact at screen (x, y).
    Step Next(int x, int y);
    // The contact ended: the next report starts a new one.
    void Reset() { m_nCount = 0; }
    int Count() const { return m_nCount; }
    int FirstX() const { return m_first[0]; }
    int FirstY() const { return m_first[1]; }
    int SecondX() const { return m_second[0]; }
    int SecondY() const { return m_second[1]; }

private:
    int m_nCount = 0;
    int m_first[2] = {0, 0};
    int m_second[2] = {0, 0};
};

#endif
