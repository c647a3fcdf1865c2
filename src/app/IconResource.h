#pragma once
#include "platform/DialogResource.h"
#include <span>

// The program's icon KVTWICON0: a 32 x 32 picture in the 16 terminal colours of a terminal
// showing a prompt, with its serial cable and plug.
const IconPicture& KvtwIcon0();

// The program's icon resources by name, for the host: KVTWICON0.
std::span<const NamedIcon> ProgramIcons();
