/*
 * Moves between screens, each move followed by its sound, and sums up what is carried as two bit
 * masks in RAM. inventory_scan has to run before the two mask getters, which just read back what
 * it last stored. previous_set_slot steps down through a mask with screen_sub as the cursor.
 */
#include "firmware/ui/screen_state.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/walk_data.h"
#include "firmware/ui/screen_sounds.h"

u8 buttons_pressed(const Machine& machine) { return ram_read(machine, ram::buttons_pressed); }
bool still_on_screen(const Machine& machine, u8 state) { return screen_state(machine) == state; }

void go_home_with_sound(Machine& machine, u8 sound) {
    go_home(machine);
    play_sound(machine, sound);
}

void back_to_menu(Machine& machine, u8 sound) {
    device_write(machine, ram::screen_sub, 0);
    set_screen_state(machine, screen::menu);
    play_sound(machine, sound);
}

// Overwrites the first 100 bytes of image_scratch: three 16-byte creature records, then from byte
// 48 three found and ten received item slots of 4 bytes.
void inventory_scan(Machine& machine) {
    constexpr u16 scratch = ram::image_scratch;
    constexpr u16 item_slots = scratch + 48;  // found slots, then received slots
    for (u16 i = 0; i < 4; ++i) device_write(machine, static_cast<u16>(ram::inventory_masks + i), 0);
    load_eeprom(machine, walk_data::caught_slots, scratch, 48);
    load_eeprom(machine, walk_data::found_slots, item_slots, 52);
    u8 event_flags = eeprom_read_byte(machine, walk_data::event_flags);

    // Bit 0 is the walking companion, bits 1–3 the caught slots, bits 4 and 5 event flags 0x20 and
    // 0x10, bits 6–8 the found items and bit 9 event flag 0x40.
    u16 holdings = 0;
    if (ram_bit(machine, ram::activity_flags, ACTIVITY_COMPANION_WALKS)) holdings |= 1u << 0;
    for (u16 k = 0; k < 3; ++k)
        if (slot_in_use(machine, static_cast<u16>(scratch + 16 * k))) holdings |= 1u << (1 + k);
    if (event_flags & 0x20) holdings |= 1u << 4;
    if (event_flags & 0x10) holdings |= 1u << 5;
    for (u16 k = 0; k < 3; ++k)
        if (slot_in_use(machine, static_cast<u16>(item_slots + 4 * k))) holdings |= 1u << (6 + k);
    if (event_flags & 0x40) holdings |= 1u << 9;

    u16 received = 0;
    for (u16 k = 0; k < 10; ++k)
        if (slot_in_use(machine, static_cast<u16>(item_slots + 12 + 4 * k))) received |= 1u << k;
    write_be16(machine, ram::inventory_masks, holdings);
    write_be16(machine, ram::inventory_masks + 2, received);
}

u16 holdings_mask_of_scan(const Machine& machine) { return read_be16(machine, ram::inventory_masks); }
u16 received_mask_of_scan(const Machine& machine) { return read_be16(machine, ram::inventory_masks + 2); }

bool previous_set_slot(Machine& machine, u16 mask) {
    int position = ram_read(machine, ram::screen_sub);
    // With screen_sub 6 and mask 0x0042, bits 5 to 2 are clear and index 1 becomes the cursor; at
    // screen_sub 0 the loop does not run.
    for (int index = position - 1, probes = 0; index >= 0 && probes < 10; --index, ++probes) {
        if (mask & (1u << index)) {
            device_write(machine, ram::screen_sub, static_cast<u8>(index));
            return true;
        }
    }
    return false;
}
