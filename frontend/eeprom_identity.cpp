#include "frontend/eeprom_identity.h"

#include "firmware/timing/cold_boot.h"

namespace {

bool image_is_blank(const Machine& machine) {
    for (u8 byte : machine.eeprom)
        if (byte != 0xFF) return false;
    return true;
}

bool signature_matches_rom(const Machine& machine) {
    for (int i = 0; i < SIGNATURE_LENGTH; ++i) {
        u8 rom_byte = machine.rom_window ? machine.rom_window[ROM_SIGNATURE - ROM_WINDOW_START + i] : 0xFF;
        if (machine.eeprom[i] != rom_byte) return false;
    }
    return true;
}

}  // namespace

bool eeprom_is_foreign(const Machine& machine) { return !image_is_blank(machine) && !signature_matches_rom(machine); }
