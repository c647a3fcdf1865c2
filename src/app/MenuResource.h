#pragma once
#include "common/MenuIds.h"
#include "platform/Menu.h"
#include <span>

// The main window's menu bar, MAINMENU: its entries in order.
std::span<const MenuEntry> MainMenu();
