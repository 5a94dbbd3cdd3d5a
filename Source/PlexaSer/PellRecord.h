// The camera board's pen record and the decisions taken on it, as pure
// functions: decoding a 24-byte record into two contacts, the point that
// single-user mode drives, and the split-mode plan that gives each contact
// to the local or the second user's pointer.
#ifndef SLATEWICK_PELLRECORD_H
#define SLATEWICK_PELLRECORD_H

// Contact states of a pen record.
enum PellState {
    PELL_NONE = 0,       // no contact
    PELL_TOUCH = 1,      // in contact (down or moving)
    PELL_RELEASED = 2,   // the contact has just ended (reported once)
    PELL_FRONT_KEY = 8,  // the front pen-tray button (both records carry it)
    PELL_BACK_KEY = 9,   // the back pen-tray button
};

// Board range of the camera boards: tenths of a 320 x 240 camera pixel.
enum { PELL_BOARD_WIDTH = 3200, PELL_BOARD_HEIGHT = 2400, PELL_RECORD_LEN = 24 };

struct PellContact {
    int x;
    int y;
    int state;
};

// What a record asks for.
enum PellRecordKind {
    PELL_RECORD_DROPPED,  // malformed: unknown state, position off the board
    PELL_RECORD_FRONT,    // either state is 8
    PELL_RECORD_BACK,     // either state is 9 (and neither is 8)
    PELL_RECORD_CONTACTS, // states 0, 1, 2
};

// Decodes six host-order ints (x1, y1, state1, x2, y2, state2). A record
// shorter than 24 bytes, a state outside 0, 1, 2, 8, 9, or a contact in state
// 1 or 2 outside the board range is dropped (out untouched).
PellRecordKind DecodePellRecord(const unsigned char* bytes, int len, PellContact out[2]);

// Single-user mode: the point the pointer follows, or false when neither
// contact touches (the pointer is released). Both touching: their midpoint.
bool PellCommonPoint(const PellContact c[2], double& x, double& y);

// One step of split mode: which pointer does what with which contact.
enum PellStepKind { PELL_LOCAL_DOWN, PELL_REMOTE_DOWN, PELL_LOCAL_UP, PELL_REMOTE_UP };
struct PellStep {
    PellStepKind kind;
    int contact; // 0 or 1 for the DOWN steps
};
struct PellSplitPlan {
    int count;
    PellStep steps[2];
};

// The width of the dead band on each side of the split line, in pixels:
// a lone contact within it moves neither pointer.
enum { PELL_SPLIT_BAND = 9 };

// Split mode: touching1/touching2 tell which contacts are in state 1, s1 and
// s2 are their screen x, mid the split line. The local user owns the left
// half, the second user the right half.
PellSplitPlan PlanPellSplit(bool touching1, int s1, bool touching2, int s2, int mid);

#endif
