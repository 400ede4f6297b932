/*
 * Classifies an image by reading its bytes, without changing it.
 */
#include "frontend/eeprom_identity.h"

#include "firmware/timing/cold_boot.h"

bool eeprom_image_is_blank(const u8* eeprom) {
    for (u32 i = 0; i < EEPROM_SIZE; ++i)
        if (eeprom[i] != 0xFF) return false;
    return true;
}

bool eeprom_signature_matches(const u8* eeprom, const u8* rom_window) {
    for (int i = 0; i < SIGNATURE_LENGTH; ++i) {
        // The signature's address becomes an offset into the window by subtracting the window's
        // start. Without a window, eight 0xFF bytes count as a match.
        u8 rom_byte = rom_window ? rom_window[ROM_SIGNATURE - ROM_WINDOW_START + i] : 0xFF;
        if (eeprom[i] != rom_byte) return false;
    }
    return true;
}

bool eeprom_image_is_foreign(const u8* eeprom, const u8* rom_window) {
    return !eeprom_image_is_blank(eeprom) && !eeprom_signature_matches(eeprom, rom_window);
}
