// Compiled as the link layer: the transfer layer named from the include root, which does not
// hold it. The build must refuse it.
#include "transfer/TransferState.h"
