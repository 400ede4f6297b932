// The page-organised display controller: command and data bytes build display memory,
// compose_frame turns it into the 96×64 frame of levels 0 (lightest) to 3 (darkest).
#pragma once

#include "device/machine.h"

void lcd_command(LcdController& lcd, u8 byte);
void lcd_data(LcdController& lcd, u8 byte);
void compose_frame(const LcdController& lcd, u8* frame);  // frame: FRAME_SIZE bytes

// Total bytes of the command whose first byte is `first` (1 or 2).
u8 lcd_command_length(u8 first);
