#include "host/save_state.h"

#include <cstdio>
#include <vector>

#include "host/file_replace.h"

std::string state_path_for(const std::string& eeprom_path) { return eeprom_path + ".state"; }

void save_state_file(Machine& machine, const std::string& eeprom_path) {
    const std::string path = state_path_for(eeprom_path);
    std::vector<u8> buffer(STATE_BUFFER_SIZE);
    std::size_t length = state_length();
    if (length <= STATE_BUFFER_SIZE) transfer_state(StateDirection::machine_to_buffer, buffer.data(), machine);
    else length = 0;
    if (!replace_file_contents(path, buffer.data(), length)) std::fprintf(stderr, "couldn't save %s\n", path.c_str());
}
