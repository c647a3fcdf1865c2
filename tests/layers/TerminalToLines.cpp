// Compiled as the terminal layer: the lines named from the include root, which does not hold
// them (only the program's top, app, uses them). The build must refuse it.
#include "lines/modem/VirtualModem.h"
