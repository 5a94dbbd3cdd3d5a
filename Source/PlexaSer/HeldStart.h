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

    // Presses at (x, y) through the held start: nothing while held; on the
    // third report `measure()` runs before the two held points and this one
    // are pressed; later reports press at once.
    template <class Mouse, class Measure>
    void Press(Mouse& mouse, int x, int y, int down, Measure measure)
    {
        switch (Next(x, y)) {
        case HELD:
            return;
        case MEASURE_REPLAY:
            measure();
            mouse.MouseEvent(FirstX(), FirstY(), down);
            mouse.MouseEvent(SecondX(), SecondY(), down);
            break;
        case PASS:
            break;
        }
        mouse.MouseEvent(x, y, down);
    }

private:
    int m_nCount = 0;
    int m_first[2] = {0, 0};
    int m_second[2] = {0, 0};
};

#endif
