// The commands a worker takes through Control(command, arg).
#ifndef SLATEWICK_WORKCONTROL_H
#define SLATEWICK_WORKCONTROL_H

// Commands of Control(command, arg): the one channel through which the
// application, the IPC server and the companion's datagrams steer a worker.
// 0 to 3 are the base's; the board classes give the others their meaning.
enum WorkControl {
    CONTROL_ORIENT_CANCEL = 0,   // arg 0: end a calibration capture
    CONTROL_ORIENT_SCREEN = 1,   // arg: number of marks
    CONTROL_ORIENT_SIDEKEY = 2,  // arg: number of marks
    CONTROL_SIDEKEY_RELOAD = 3,  // re-read the soft side-key switch
    CONTROL_PEN_SETTINGS = 4,    // the companion changed the pen settings
    CONTROL_RELOAD_SETTINGS = 5, // reload the board's driver settings
    CONTROL_SIZE_REPORT = 6,     // arg 1/0: contact-size reporting on/off
    CONTROL_AUTO = 7,            // arg 0 to 3: board-specific automatic setting
    CONTROL_DUAL = 8,            // arg: the number after "StartDual"
    CONTROL_DUAL_SPLIT = 9,      // arg: the number after "StartDualSplit"
    CONTROL_DUAL_OFF = 10,       // both dual-user modes off
    CONTROL_SPLIT_X = 11,        // arg: x of the split line
    CONTROL_SPEED = 12,          // arg: speed
    CONTROL_PEN_TRAY = 13,       // the companion changed the pen-tray settings
    CONTROL_RECONNECTED = 14,    // reports returned after a loss
};

#endif
