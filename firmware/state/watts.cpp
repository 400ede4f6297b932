/*
 * Changes the watt balance in RAM, clamped at both ends; only spending also saves it.
 */
#include "firmware/state/watts.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"

void add_watts(Machine& machine, u16 amount) {
    // Summed in 32 bits so it cannot wrap before the clamp: 9990 + 50 gives 9999.
    u32 total = static_cast<u32>(read_be16(machine, ram::watts)) + amount;
    write_be16(machine, ram::watts, static_cast<u16>(total > WATTS_LIMIT ? WATTS_LIMIT : total));
}

void spend_watts(Machine& machine, u8 amount) {
    u16 balance = read_be16(machine, ram::watts);
    write_be16(machine, ram::watts, balance < amount ? 0 : static_cast<u16>(balance - amount));
    save_status_block(machine);
}
