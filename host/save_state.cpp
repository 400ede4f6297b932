/*
 * Builds the bytes of a save state and reads such a file back; it judges nothing about the
 * contents.
 */
#include "host/save_state.h"

#include <cstdio>

std::string state_path_for(const std::string& eeprom_path) { return eeprom_path + ".state"; }

std::vector<u8> state_file_bytes(Machine& machine, std::optional<u64> saved_at_ms) {
    std::vector<u8> buffer(STATE_BUFFER_SIZE);
    // The buffer starts at its largest size and is cut to the length written, so that the time is
    // appended right after the trailer.
    buffer.resize(save_state_with_trailer(machine, buffer.data()));
    if (saved_at_ms) append_state_saved_at(buffer, *saved_at_ms);
    return buffer;
}

StateFile read_state_file(const std::string& eeprom_path) {
    StateFile state;
    std::FILE* file = std::fopen(state_path_for(eeprom_path).c_str(), "rb");
    if (file == nullptr) return state;
    // Set once the file opens, so an empty file is present with a count of 0.
    state.present = true;
    state.bytes.resize(STATE_BUFFER_SIZE);
    state.count = std::fread(state.bytes.data(), 1, state.bytes.size(), file);
    std::fclose(file);
    return state;
}
