/*
 * Builds machines whose ROM tables and EEPROM records hold values a test can predict, and drives
 * them through device time. A test makes its machine first, because formatting the EEPROM reads
 * the signature through that machine's ROM window. Tone calls go to one log for the whole program,
 * keyed by the machine's address.
 */
#include "timing_rig.h"

#include <cmath>
#include <cstring>
#include <map>

#include "device/address_access.h"
#include "firmware/firmware_tick.h"
#include "host/host_services.h"
#include "support/test_machine.h"

namespace {

std::map<const Machine*, std::vector<ToneCall>>& tone_log() {
    static std::map<const Machine*, std::vector<ToneCall>> log;
    return log;
}

void recording_set_tone(void* user, u32 frequency, u8 level) {
    // The cast holds only while the services' user pointer is the Machine itself. The call is
    // still passed on, so recording doesn't silence the host.
    tone_log()[static_cast<const Machine*>(user)].push_back({frequency, level});
    host_set_tone(user, frequency, level);
}

}  // namespace

std::unique_ptr<TimingRig> make_timing_rig() {
    auto rig = std::make_unique<TimingRig>();
    std::memcpy(rig->window.data(), open_rom_window(), ROM_WINDOW_SIZE);
    for (int f = 0; f < 48; ++f) {
        // Entries are signed 16-bit, high byte first: f = 40 gives -1448 = 0xFA58, so 0xFA goes to
        // 0xBE20 and 0x58 to 0xBE21.
        auto value = static_cast<u16>(static_cast<i16>(std::lround(2048.0 * std::sin(2.0 * M_PI * f / 64.0))));
        rig->set_rom(static_cast<u16>(0xBDD0 + 2 * f), static_cast<u8>(value >> 8));
        rig->set_rom(static_cast<u16>(0xBDD1 + 2 * f), static_cast<u8>(value));
    }
    for (int i = 0; i < 10; ++i) rig->set_rom(static_cast<u16>(0xBEF8 + i), static_cast<u8>(i));
    for (int code = 0; code < 0x7B; ++code) rig->set_rom(static_cast<u16>(0xBB4A + code), static_cast<u8>(32 + code));
    rig->set_rom(0xBB4A + 0x7D, 1);
    rig->set_rom(0xBB4A + 0x7F, 0x60);
    rig->machine = make_test_machine();
    // A raw pointer into the rig, so the machine must not be used after its rig is gone.
    rig->machine->rom_window = rig->window.data();
    return rig;
}

std::unique_ptr<Machine> make_generated_rom_machine() { return make_test_machine(); }

void write_eeprom_record(Machine& machine, u16 address, const std::vector<u8>& bytes) {
    // The sum starts at 1, so an all-zero area, whose stored sum is 0, doesn't pass as a valid
    // record.
    u8 sum = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        machine.eeprom[static_cast<u16>(address + i)] = bytes[i];
        sum = static_cast<u8>(sum + bytes[i]);
    }
    machine.eeprom[static_cast<u16>(address + bytes.size())] = sum;
}

bool eeprom_record_valid(const Machine& machine, u16 address, u16 length) {
    u8 sum = 1;
    for (u16 i = 0; i < length; ++i) sum = static_cast<u8>(sum + machine.eeprom[static_cast<u16>(address + i)]);
    return machine.eeprom[static_cast<u16>(address + length)] == sum;
}

void format_walker_eeprom(Machine& machine, u32 clock_seconds, u8 walk_byte) {
    for (u16 i = 0; i < 8; ++i) machine.eeprom[i] = device_read(machine, static_cast<u16>(0xBF98 + i));
    std::vector<u8> status(24, 0);
    for (int i = 0; i < 4; ++i) status[8 + i] = static_cast<u8>(clock_seconds >> (24 - 8 * i));
    status[23] = 0x24;  // sound level 2, contrast step 4
    write_eeprom_record(machine, 0x0156, status);
    write_eeprom_record(machine, 0x0256, status);
    std::vector<u8> identity(104, 0);
    identity[91] = walk_byte;
    // The 104 bytes end at 0x0154 and the checksum takes 0x0155, right before the status record at
    // 0x0156. A longer record would overwrite it.
    write_eeprom_record(machine, 0x00ED, identity);
    write_eeprom_record(machine, 0x01ED, identity);
    // Holdings, history and journal, and the partner history, empty as a reset leaves them.
    for (u32 a = 0xCE80; a <= 0xDBCB; ++a) machine.eeprom[a] = 0;
    for (u32 a = 0xDE24; a <= 0xF38B; ++a) machine.eeprom[a] = 0;
}

void record_tones(Machine& machine) {
    // The log outlives its machines, so a new one at a reused address must start empty.
    tone_log()[&machine].clear();
    machine.services.set_tone = recording_set_tone;
}

const std::vector<ToneCall>& recorded_tones(const Machine& machine) { return tone_log()[&machine]; }

void run_for(Machine& machine, u32 seconds, u32 step_ms) {
    u64 end = machine.now + static_cast<u64>(seconds) * 32768;
    while (machine.now < end) {
        u64 left_ms = (end - machine.now) * 1000 / 32768;
        // Less than 1 ms left rounds to 0, which would never finish, so at least 1 ms is run and
        // the end can be overshot. One second in 100 ms steps reaches 32760 ticks, then 32 more
        // give 32792. step_ms must be above 0.
        u32 step = left_ms < step_ms ? static_cast<u32>(left_ms == 0 ? 1 : left_ms) : step_ms;
        firmware_tick(machine, step);
    }
}
