// Compiled as the link layer: its own folder and the layers below it, named from the include
// root. This builds.
#include "common/TermState.h"
#include "link/Dialer.h"
#include "platform/Host.h"
#include "terminal/AnsiWindow.h"
