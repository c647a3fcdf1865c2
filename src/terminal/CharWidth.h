#pragma once

// How many cells of the VT screen a code point takes:
//   2  East Asian Wide and Fullwidth characters (中, Ａ, 가) and emoji shown as emoji (😀);
//   0  characters drawn on the cell before them or not at all: combining marks (U+0301),
//      most format characters (ZERO WIDTH JOINER, U+200B), variation selectors (U+FE0F);
//   1  everything else, unassigned code points and private use included, and characters whose
//      East Asian width is ambiguous (●, —), which take one cell as in a Western terminal;
//  -1  what is not printed at all: the controls C0, DEL and C1 (the caller acts on them) and
//      values that are not characters (surrogates, past U+10FFFF).
// The widths come from utf8proc's Unicode data, with one rule from UAX #11 added: code points not
// yet assigned in the planes kept for ideographs (U+20000-U+3FFFD) default to Wide. Code points
// of the Basic Multilingual Plane are answered from a table built once on first use.
int CharWidth(char32_t point);
