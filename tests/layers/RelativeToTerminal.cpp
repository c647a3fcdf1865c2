// Compiled as the link layer: a layer it may use, but reached by a path that climbs. The build
// must refuse it and say how to name the header.
#include "../../src/terminal/CellHistory.h"
