/*
 * Returns SLATEWICK_HOME when set and non-empty, otherwise SLATEWICK_HOME_DIR.
 */
#include "SlatewickHome.h"

#include <cstdlib>

const char* SlatewickHome()
{
    const char* home = std::getenv("SLATEWICK_HOME");
    return (home && *home) ? home : SLATEWICK_HOME_DIR;
}
