/*
 * Runs the signature check, then the state check, and returns the first refusal as words for the
 * report.
 */
#include "tools/inspect/state_use.h"

#include "frontend/eeprom_identity.h"
#include "host/save_state.h"

StateUse state_use_at_start(const std::vector<u8>& state, const u8* eeprom, const u8* rom_window) {
    // When both checks would refuse, this reason is the one reported, and the state isn't
    // examined.
    if (rom_window != nullptr && !eeprom_signature_matches(eeprom, rom_window))
        return {false, "the image is not formatted for this ROM"};
    switch (check_state(state.data(), state.size(), eeprom)) {
    case StateVerdict::usable: return {true, ""};
    case StateVerdict::other_eeprom: return {false, "it was saved with another EEPROM image"};
    case StateVerdict::unreadable: break;
    }
    return {false, "it holds values the walker can't run with (a field out of range, or events far in the future)"};
}
