// The driver's home: its working directory, where Config/config.xml and the
// programs it starts live.
#ifndef SLATEWICK_SLATEWICKHOME_H
#define SLATEWICK_SLATEWICKHOME_H

// SLATEWICK_HOME when set, else the installed home.
const char* SlatewickHome();

#endif
