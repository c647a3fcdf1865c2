// Compiled as the link layer: a relative include that climbs out to the transfer layer, which
// the link layer may not use. The build must refuse it.
#include "../../src/transfer/TransferState.h"
