// The save-state check every front end shares: a state the running walker wrote is always
// restored over its own image (whatever a peer wrote into its RAM, whatever a peer wrote over
// its signature), never over another walker's image, and only with fields the device holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "frontend/sha1.h"
#include "frontend/state_check.h"
#include "host/rom_check.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

constexpr u64 ONE_DAY_TICKS = 86400ull * 32768;

std::vector<u8> state_of(Machine& machine) {
    std::vector<u8> bytes(STATE_BUFFER_SIZE);
    bytes.resize(save_state_with_trailer(machine, bytes.data()));
    return bytes;
}

StateVerdict verdict_of(const std::vector<u8>& state, const u8* eeprom) {
    return check_state(state.data(), state.size(), eeprom, open_rom_window()).verdict;
}

std::string hex(const Sha1Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (u8 byte : digest) text += std::string{digits[byte >> 4], digits[byte & 15]};
    return text;
}

// The page and the program name an image by the same digest as the system's crypto library:
// lengths around the padding's edges (55, 56 and 64 bytes of the last block) and a whole image.
TEST(Sha1, AgreesWithTheSystemLibrary) {
    EXPECT_EQ(hex(sha1_of(reinterpret_cast<const u8*>("abc"), 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    std::vector<u8> bytes(EEPROM_SIZE + 130);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 131 + (i >> 8));
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{55}, std::size_t{56}, std::size_t{63},
                               std::size_t{64}, std::size_t{65}, std::size_t{119}, std::size_t{120},
                               std::size_t{EEPROM_SIZE}, bytes.size()}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(hex(sha1_of(bytes.data(), length)), sha1_hex(bytes.data(), length));
    }
}

// A walker that a peer connected to, wrote into and left; then it runs a while, as the program
// would before its next save.
struct PeerWrite {
    const char* name;
    u16 address;
    std::vector<u8> bytes;
    bool (*shows)(const Machine& walker);  // the write is still there when the state is saved
};

std::unique_ptr<Machine> walker_after_peer_write(const PeerWrite& write) {
    auto piped = piped_demo_walker();
    start_connect(*piped->machine);
    if (!piped->peer.connect(2000).get()) return nullptr;
    piped->peer.write_ram(write.address, write.bytes).get();  // a write that ends the connection gets no reply
    piped->peer.end();
    piped->run_ms(3000);
    return std::move(piped->machine);
}

// The state of a running walker is restored, boots as restored, runs its passes on, and the
// state it writes next is kept as well.
void expect_restored_and_running(Machine& walker) {
    std::vector<u8> state = state_of(walker);
    StateCheck check = check_state(state.data(), state.size(), walker.eeprom, open_rom_window());
    ASSERT_EQ(check.verdict, StateVerdict::usable) << check.reason;
    auto restored = make_test_machine();
    std::memcpy(restored->eeprom, walker.eeprom, EEPROM_SIZE);
    EXPECT_EQ(boot_from_state(*restored, state.data(), state.size()).verdict, StateVerdict::usable);
    EXPECT_EQ(restored->now, walker.now) << "restored, not cold-booted";
    const u32 clock_before = read_be32(*restored, ram::clock_seconds);
    for (int step = 0; step < 1000; ++step) firmware_tick(*restored, 10);
    EXPECT_GE(read_be32(*restored, ram::clock_seconds), clock_before + 9) << "the restored walker runs its passes";
    EXPECT_EQ(verdict_of(state_of(*restored), restored->eeprom), StateVerdict::usable) << "and its next state is kept";
}

// Any RAM byte is a peer's to write (0x06 packets), and the firmware runs with whatever it
// finds, so a state keeps every value the running walker holds, and runs on from it.
TEST(StateCheck, RamValuesAPeerWroteAreRestoredAndRunOn) {
    const PeerWrite writes[] = {
        {"journal position 200", ram::journal_next, {200},
         [](const Machine& m) { return ram_read(m, ram::journal_next) == 200; }},
        {"watt step remainder 20", ram::watt_step_remainder, {20},
         [](const Machine& m) { return ram_read(m, ram::watt_step_remainder) == 20; }},
        // The connection's own main mode changed under it: the walker holds its events for a
        // connection that no longer runs.
        {"main mode walking during the connection", ram::main_mode, {0x78, 0x82},
         [](const Machine& m) { return m.events_held == 1; }},
        {"main mode 0x1234 during the connection", ram::main_mode, {0x12, 0x34},
         [](const Machine& m) { return m.events_held == 1 && read_be16(m, ram::main_mode) == 0x1234; }},
    };
    for (const PeerWrite& write : writes) {
        SCOPED_TRACE(write.name);
        std::unique_ptr<Machine> walker = walker_after_peer_write(write);
        ASSERT_TRUE(walker);
        EXPECT_TRUE(write.shows(*walker));
        expect_restored_and_running(*walker);
    }
}

// The same for RAM bytes that the firmware itself sets again at a connection's end: as a
// write arriving in a connection would leave them for a moment.
TEST(StateCheck, RamValuesOutsideTheirUsualRangeAreRestoredAndRunOn) {
    struct Case {
        const char* name;
        u16 address;
        u8 value;
    } cases[] = {
        {"drawing bank 2", ram::draw_bank, 2},       {"sample index 200", ram::sample_index, 200},
        {"power state 3", ram::activity_flags, 0x18}, {"screen state 0xEE", ram::screen_state, 0xEE},
        {"main mode 0x12..", ram::main_mode, 0x12},  {"previous mode 0x99..", ram::previous_mode, 0x99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto walker = make_test_machine();
        load_demo_walker(*walker);
        cold_boot(*walker);
        for (int step = 0; step < 100; ++step) firmware_tick(*walker, 10);
        device_write(*walker, c.address, c.value);
        for (int step = 0; step < 300; ++step) firmware_tick(*walker, 10);
        expect_restored_and_running(*walker);
    }
}

// One byte written by a peer over the signature: the cold boot would format the walker, but the
// device checks its signature only when its battery is pulled. A state naming this very image
// shows it was running with it.
TEST(StateCheck, AStateNamingThisImageRestoresOverAWrongSignature) {
    std::unique_ptr<Machine> walker =
        walker_after_peer_write({"nothing", ram::ir_result, {0}, [](const Machine&) { return true; }});
    ASSERT_TRUE(walker);
    walker->eeprom[0] = 0x00;  // as a peer's 0x0A write of 0x00 at address 0 leaves it
    const std::vector<u8> state = state_of(*walker);
    const StateCheck check = check_state(state.data(), state.size(), walker->eeprom, open_rom_window());
    EXPECT_EQ(check.verdict, StateVerdict::usable) << check.reason;
    EXPECT_FALSE(boot_formats_image(walker->eeprom, open_rom_window(), check));

    // Without a state, or with one that can't vouch for the image, the boot formats it.
    std::vector<u8> core_only(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(state_length()));
    for (const std::vector<u8>* other : {&core_only}) {
        StateCheck refused = check_state(other->data(), other->size(), walker->eeprom, open_rom_window());
        EXPECT_EQ(refused.verdict, StateVerdict::other_image);
        EXPECT_TRUE(boot_formats_image(walker->eeprom, open_rom_window(), refused));
    }
    EXPECT_TRUE(boot_formats_image(walker->eeprom, open_rom_window(), check_state(nullptr, 0, walker->eeprom, nullptr)));
}

// A state without its trailer (older versions, the page's downloads until now) is used only
// beside the image its own records agree with.
TEST(StateCheck, AStateWithoutItsTrailerIsUsedOnlyBesideItsOwnImage) {
    auto own = make_test_machine();
    cold_boot(*own);
    for (int step = 0; step < 6000; ++step) firmware_tick(*own, 10);  // a minute
    const std::vector<u8> with_trailer = state_of(*own);
    const std::vector<u8> core_only(with_trailer.begin(),
                                    with_trailer.begin() + static_cast<std::ptrdiff_t>(state_length()));
    EXPECT_EQ(verdict_of(core_only, own->eeprom), StateVerdict::usable);

    // Another walker: a thousand steps more in its records than this state's RAM has.
    std::vector<u8> other(own->eeprom, own->eeprom + EEPROM_SIZE);
    auto stepped = make_test_machine();
    std::memcpy(stepped->eeprom, other.data(), EEPROM_SIZE);
    restore_state(*stepped, core_only.data());
    write_be32(*stepped, ram::lifetime_steps, read_be32(*stepped, ram::lifetime_steps) + 1000);
    save_status_block(*stepped);
    const StateCheck check = check_state(core_only.data(), core_only.size(), stepped->eeprom, open_rom_window());
    EXPECT_EQ(check.verdict, StateVerdict::unproven);
    EXPECT_EQ(check.reason, "has no EEPROM digest and doesn't match this walker's records");
    // Another hour in its records.
    restore_state(*stepped, core_only.data());
    write_be32(*stepped, ram::hour_count, read_be32(*stepped, ram::hour_count) + 1);
    save_status_block(*stepped);
    EXPECT_EQ(verdict_of(core_only, stepped->eeprom), StateVerdict::unproven);
    // The trailer decides when there is one.
    EXPECT_EQ(verdict_of(with_trailer, stepped->eeprom), StateVerdict::other_image);
}

// The fields outside device RAM hold only what the device can hold there.
TEST(StateCheck, EveryFieldOutsideRamOutsideItsRangeIsRefused) {
    auto machine = make_test_machine();
    cold_boot(*machine);
    struct DamagedField {
        const char* field;
        void (*damage)(Machine&);
    } cases[] = {
        {"display page", [](Machine& m) { m.lcd.page = 16; }},
        {"display command length", [](Machine& m) { m.lcd.command_length = 3; }},
        {"display on flag", [](Machine& m) { m.lcd.display_on = 4; }},  // bit 1 of its byte is the reverse flag
        {"quarter phase", [](Machine& m) { m.quarter_phase = 4; }},
        {"clock second", [](Machine& m) { m.clock_second = 0x60; }},
        {"clock minute", [](Machine& m) { m.clock_minute = 0x1A; }},
        {"clock hour", [](Machine& m) { m.clock_hour = 0x24; }},
        {"sound output", [](Machine& m) { m.sound_output = 0x84; }},
        {"events held flag", [](Machine& m) { m.events_held = 2; }},
        {"next quarter second", [](Machine& m) { m.next_quarter = m.now - 1; }},
        {"next quarter second", [](Machine& m) { m.next_quarter = m.now + ONE_DAY_TICKS + 1; }},
        {"next motion sample", [](Machine& m) { m.next_sample = m.now + (1ull << 40); }},
        {"last sound event", [](Machine& m) { m.sound_last_event = m.now + 1; }},
        {"connection start", [](Machine& m) { m.ir_time_base = m.now + 1; }},
        {"time", [](Machine& m) { m.now = ~0ull - 100, m.next_quarter = m.now + 1, m.next_sample = m.now + 2; }},
    };
    const std::vector<u8> usable = state_of(*machine);
    ASSERT_EQ(verdict_of(usable, machine->eeprom), StateVerdict::usable);
    for (const DamagedField& c : cases) {
        SCOPED_TRACE(c.field);
        auto damaged = make_test_machine();
        std::memcpy(damaged->eeprom, machine->eeprom, EEPROM_SIZE);
        load_state(*damaged, usable.data());
        c.damage(*damaged);
        const std::vector<u8> bytes = state_of(*damaged);
        const StateCheck check = check_state(bytes.data(), bytes.size(), machine->eeprom, open_rom_window());
        EXPECT_EQ(check.verdict, StateVerdict::out_of_range);
        EXPECT_EQ(check.reason, std::string("isn't a save state this version reads: its ") + c.field + " is out of range");
    }
    // What a connection ending leaves in the sound output register is the device's own.
    auto after_connection = make_test_machine();
    std::memcpy(after_connection->eeprom, machine->eeprom, EEPROM_SIZE);
    load_state(*after_connection, usable.data());
    after_connection->sound_output = 0x03;
    EXPECT_EQ(verdict_of(state_of(*after_connection), machine->eeprom), StateVerdict::usable);
}

TEST(StateCheck, LengthMagicAndVersion) {
    auto machine = make_test_machine();
    cold_boot(*machine);
    const std::vector<u8> good = state_of(*machine);
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte short", std::vector<u8>(good.begin(), good.end() - 1)},
        {"one byte long", [&] { auto b = good; b.push_back(0); return b; }()},
        {"version 2", [&] { auto b = good; b[3] = 2; return b; }()},
        {"another trailer tag", [&] { auto b = good; b[state_length()] = 'X'; return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> bytes = c.bytes;
        bytes.reserve(1);  // a real buffer even when empty: present, not absent
        const StateCheck check = check_state(bytes.data(), bytes.size(), machine->eeprom, open_rom_window());
        EXPECT_EQ(check.verdict, StateVerdict::unreadable);
        EXPECT_EQ(check.reason, "isn't a save state this version reads");
    }
    EXPECT_EQ(check_state(nullptr, 0, machine->eeprom, open_rom_window()).verdict, StateVerdict::absent);
    EXPECT_EQ(good.size(), state_with_trailer_length());
}

}  // namespace
