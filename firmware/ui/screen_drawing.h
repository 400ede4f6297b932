// Drawing operations shared by the screens. Pictures are loaded from the EEPROM into
// image_scratch unless a RAM address is named, then drawn into the hidden bank.
// Every load leaves transfer_end just past its last byte.
#pragma once

#include "device/machine.h"
#include "device/ram_map.h"

// Reads count EEPROM bytes into RAM at `ram` (image_scratch by default).
void load_picture(Machine& machine, u16 eeprom, u16 count, u16 destination = ram::image_scratch);
// Loads an image from the EEPROM into image_scratch and draws it at (x, y).
void draw_eeprom_picture(Machine& machine, u16 eeprom, u8 x, u8 y, u8 width, u8 height);
// Sets bit 0 of both bytes of the first `columns` column pairs at `ram`: the top row of the
// picture's top strip at level 3, so that a separating line at that row survives.
void set_top_line(Machine& machine, u16 ram, u8 columns);
// Selects pixel column x and page (0–7) of the drawing bank for lcd_data.
void select_bank_position(Machine& machine, u8 x, u8 page);

// Decimal number, right-aligned with its last digit at x; `line` keeps a line at row y.
void draw_number(Machine& machine, u8 x, u8 y, u32 value, bool line);
// One 8×16 digit 0–9 at (x, y) (the ten digits are loaded into image_scratch).
void draw_digit(Machine& machine, u8 x, u8 y, u8 digit);
// Message line n (96×16) at row y with border flags; `arrow` adds the blinking "more" arrow.
void draw_message(Machine& machine, u8 y, u8 n, u8 border_flags, bool arrow);
// One character of the ROM font at the controller's current page and column.
void draw_hex_char(Machine& machine, u8 ch);
// The box that frames a name or number on rows 32–47: a line at row 32 and dark edge
// columns down to row 47.
void draw_name_box(Machine& machine);
// A boxed number followed by the watt symbol on rows 32–47.
void draw_watts_line(Machine& machine, u16 value);
// An 80×16 name picture from the EEPROM in a box on rows 32–47.
void draw_boxed_name(Machine& machine, u16 source);
// The route item name of that id at y = 48; nothing when the id is not one of the route's.
void draw_item_name(Machine& machine, u16 item_id);
// The 64×48 companion picture (two frames alternate while screen_step is 0).
void draw_companion_large(Machine& machine, u8 x, u8 y);
// An 8×8 icon at row 0 with every byte shifted right by `shift`: bit 0 is the top row, so the
// icon rises by `shift` rows (0–7) and its top rows go above the screen; beyond 7 nothing shows.
void draw_drop_icon(Machine& machine, u8 x, i8 shift);
// The 32×32 ROM picture with a 16×8 ROM overlay, drawn at (32, 16).
void draw_base_picture(Machine& machine, u16 overlay);
// The same picture and overlay composed in image_scratch, not drawn.
void compose_base_picture(Machine& machine, u16 overlay);
// The route creature (0–2) whose id matches the caught-creature record at EEPROM `slot`, or
// −1. Leaves the route's three records in image_scratch and the slot's record after them.
int route_creature_of_slot(Machine& machine, u16 slot);
// Frames the bottom two rows and draws an 80×16 name picture from the EEPROM in that box.
void draw_lower_box_name(Machine& machine, u16 source);
// The walking sprite (32×24) of route creature k, frame by frame_count bit 0, at (x, y).
void draw_creature_sprite(Machine& machine, int k, u8 x, u8 y);

// The blinking low-level icon at (x, 0), when system_flags bit 1 is set.
void draw_low_level_icon(Machine& machine, u8 x);
