#pragma once
#include "platform/DialogResource.h"

// The About box (resource ABOUT): the program's name, version and icon, and an OK button.
const DialogResource& AboutDialog();
