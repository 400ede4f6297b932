// Emulation > Reset walker...: asks before the walker starts afresh from its EEPROM, the way
// `stepwalker --reset` does it at once.
#pragma once

// Opens the question in the next frame.
void open_reset_dialog();

// Lays the dialog out when it is open; true in the frame the user confirms.
bool reset_dialog();
