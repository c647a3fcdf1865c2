// Compiled as the terminal layer: a relative include of the link layer above it. The build must
// refuse it.
#include "../../src/link/LineText.h"
