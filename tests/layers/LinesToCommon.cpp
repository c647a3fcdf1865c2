// Compiled as the lines layer: a layer of the program named from the include root, which holds
// only the platform beside the lines. The build must refuse it.
#include "common/TermState.h"
