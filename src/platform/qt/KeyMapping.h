#pragma once
#include <cstdint>
#include <optional>

// How Qt's key events become the window messages the terminal reads.

// The PC scan code of a key, by Qt key code: F1..F10 are 59..68, F11 87, F12 88. Every other
// key gives 0 (unknown), so that no other key can pass for a function key. Derived from the
// logical key rather than the native code, which differs between platforms (X keycodes are the
// scan code plus 8; the offscreen platform gives none).
unsigned ScanCodeForKey(int qtKey);

// The window system's virtual-key code of a key, by Qt key code: letters and digits as their
// upper-case ASCII code, F1..F12 0x70..0x7B, and the editing and cursor keys; 0 for the rest.
unsigned VirtualKeyForKey(int qtKey);

// Whether a key types no character, whatever text its event carries: the cursor and editing
// keys (Insert, Delete, Home, End, Page Up, Page Down, the arrows, the keypad's Clear). X gives
// Delete the text DEL (0x7F); these keys send nothing, only typed characters and the function
// keys do.
bool TypesNoCharacter(int qtKey);
