#include "device/machine.h"

#include <cstddef>
#include <cstring>

void clear_device_core(Machine& machine) {
    // The core is the leading run of fields, ending with tone_sent_level.
    constexpr std::size_t core_end = offsetof(Machine, tone_sent_level) + sizeof(Machine::tone_sent_level);
    std::memset(static_cast<void*>(&machine), 0, core_end);
}
