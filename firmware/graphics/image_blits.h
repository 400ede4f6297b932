// The firmware's drawing vocabulary: two-bit-per-pixel images (h/8 strips of w column pairs,
// first byte the high bit of each level, bit 0 the top row) into the hidden display bank,
// and small compositions in RAM. draw_bank picks the bank drawn into.
#pragma once

#include "device/machine.h"

// Neither columns nor rows are clipped to the screen: columns past 95 go to the unseen part of
// the page, rows below the bank to the next pages; only pages past display memory are skipped.
void draw_image(Machine& machine, u8 x, u8 y, u16 source, u8 width, u8 height);
void draw_sprite(Machine& machine, i8 x, u8 y, u16 source);  // 32×24 RAM image, clipped
void fill_page_band(Machine& machine, u8 page, u8 fill);
void clear_bank_page(Machine& machine, u8 page);
void flip_display_bank(Machine& machine);
void compose_image(Machine& machine, u8 width, u8 height, u16 source, u8 x, u8 y, u16 canvas);
void frame_buffer_border(Machine& machine, u8 columns, u16 buffer, u8 flags);
// Mirrors a 32×24 RAM image left to right (column i swaps with column 31 − i in each strip).
void mirror_sprite(Machine& machine, u16 sprite);
