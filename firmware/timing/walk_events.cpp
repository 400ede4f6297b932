#include "firmware/timing/walk_events.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/random_finds.h"
#include "firmware/journal/walk_data.h"

namespace {

constexpr u8 EVENT_SHOW_CALLS = 48;  // ui_input calls the home screen shows the event for

// The kind of event a walker with a companion may meet; 0 for none.
u8 companion_event_kind(Machine& machine) {
    if (read_be16(machine, ram::event_seconds) < 3600) return 0;
    load_eeprom(machine, walk_data::route_block, ram::image_scratch, walk_data::route_block_length);
    u8 bias = ram_read(machine, ram::image_scratch + walk_data::event_bias_offset);
    load_eeprom(machine, walk_data::found_slots, ram::image_scratch, 12);
    bool free_slot = false;
    for (u16 slot = 0; slot < 3; ++slot)
        if (!slot_in_use(machine, static_cast<u16>(ram::image_scratch + walk_data::item_slot_length * slot))) free_slot = true;

    u16 steps = read_be16(machine, ram::event_steps);
    if (free_slot && bias >= 90 && steps >= 500) return 1;
    if (bias >= 80 && steps >= 250) return 2;
    if (steps >= 200) return 3;
    if (steps >= 100) return 4;
    if (read_be16(machine, ram::minute_count) >= 60 && steps <= 50) return 5;
    return 0;
}

}  // namespace

void walk_event_roll(Machine& machine) {
    // The roll runs with the display on (power state 2), whose low bit is already clear.
    clear_ram_bits(machine, ram::activity_flags, ACTIVITY_WALK_EVENT_DUE | ACTIVITY_POWER_STATE_LOW_BIT);
    device_write(machine, home_ram::event_kind, 0);
    device_write(machine, home_ram::event_calls_left, 0);
    if (random_next(machine) % 100 >= 40) return;

    u8 kind;
    if (!ram_bit(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS))
        kind = read_be16(machine, ram::event_steps) >= 300 ? 7 : 0;
    else
        kind = companion_event_kind(machine);
    if (kind == 0) return;
    device_write(machine, home_ram::event_kind, kind);
    device_write(machine, home_ram::event_calls_left, EVENT_SHOW_CALLS);
}
