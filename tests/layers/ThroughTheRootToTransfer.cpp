// Compiled as the link layer: a path through the include root's link folder that climbs out of
// it to the transfer layer. The build must refuse it.
#include "link/../transfer/TransferState.h"
