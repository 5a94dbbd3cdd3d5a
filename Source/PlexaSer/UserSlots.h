// The user slots of full mode: each contact streamed to the companion as a
// user keeps its slot (1 to n on the wire) from its down record to its up
// record. Boards have one to fifteen slots.
#ifndef SLATEWICK_USERSLOTS_H
#define SLATEWICK_USERSLOTS_H

// Record states of a user's dual record.
enum UserRecordState {
    USER_RECORD_DOWN = 0,
    USER_RECORD_MOVE = 1,
    USER_RECORD_UP = 2,
};

class CUserSlots {
public:
    enum { MAX_SLOTS = 15 };
    explicit CUserSlots(int slots);

    int Count() const { return m_nSlots; }
    // A board told its size after binding: `slots` slots from now on (1 to
    // MAX_SLOTS); slots beyond the new count are freed.
    void SetCount(int slots);
    // Slot index (0-based) holding tracking id `id`, or -1.
    int Find(int id) const;
    // The slot holding `id`, else the lowest free slot, else -1.
    int FindOrFree(int id) const;
    bool Holds(int id) const { return Find(id) >= 0; }
    // `id` touches in `slot`: the slot takes it; DOWN the first time, MOVE after.
    UserRecordState Touch(int slot, int id);
    // The slot's contact ended: the slot is freed; UP.
    UserRecordState Release(int slot);
    int Id(int slot) const { return m_nId[slot]; }

private:
    int m_nSlots;
    int m_nId[MAX_SLOTS];
    bool m_bDown[MAX_SLOTS];
};

#endif
