/*
 * Checks the save state from its bytes up to whole program runs. The StateFormat tests work in
 * memory: fill_core gives a machine recognisable values, serialise turns a machine into bytes, and
 * those are inspected, altered or loaded into another machine. The WalkerFiles tests start the
 * real program on a walker in a temporary folder and read back the files it saved, along with its
 * messages. Runs in one test share the folder, so a later run meets what an earlier one saved; the
 * device time in the state tells a continued walker from a fresh boot.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "crafted_walkers.h"
#include "device/ram_map.h"
#include "firmware/state/screen_states.h"
#include "host/file_replace.h"
#include "host/rom_check.h"
#include "host/save_state.h"
#include "host/wall_clock.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

// 4 bytes of magic, 2048 of RAM, 4096 of display memory and 68 of registers and counters: the
// display memory starts at 2052 and the fields after it at 6148. A change to this length makes
// existing state files unreadable, so the number is written out here instead of being taken from
// the code under test.
constexpr std::size_t STATE_LENGTH = 6216;

// Each byte read pushes the earlier ones up by eight bits: 0x12 then 0x34 gives 0x12 << 8 | 0x34 =
// 0x1234. The width may be at most 8, the size of the result, and at() throws if the field runs
// past the end of the bytes.
u64 big_endian_at(const std::vector<u8>& bytes, std::size_t offset, int width) {
    u64 value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes.at(offset + i);
    return value;
}

// A device core where every field holds something distinct from its neighbours.
void fill_core(Machine& machine) {
    // Multiplying by an odd number goes through all 256 byte values before repeating (1, 8, 15 and
    // so on here), so bytes moved by one place are noticed. The display memory below uses another
    // factor, which tells the two blocks apart.
    for (int i = 0; i < RAM_SIZE; ++i) machine.ram[i] = static_cast<u8>(i * 7 + 1);
    for (int i = 0; i < 4096; ++i) machine.lcd.vram[i] = static_cast<u8>(i * 13 + 5);
    machine.lcd.page = 3;
    machine.lcd.column = 0x51;
    machine.lcd.start_line = 17;
    machine.lcd.contrast = 0x2A;
    // display_on and reverse share one byte of the state, 1 | 1 << 1 = 3, at offset 6152;
    // power_save between them has a byte of its own.
    machine.lcd.display_on = 1;
    machine.lcd.power_save = 2;
    machine.lcd.reverse = 1;
    machine.lcd.command[0] = 0x81;
    machine.lcd.command[1] = 0x22;
    machine.lcd.command_length = 1;
    machine.now = 0x0102030405060708;
    machine.clock_second = 0x59;
    machine.clock_minute = 0x48;
    machine.clock_hour = 0x23;
    machine.quarter_phase = 3;
    machine.next_quarter = 0x1112131415161718;
    machine.pending_events = 0x1C;
    machine.event_mask = 0x1D;
    machine.sampling_enabled = 1;
    machine.next_sample = 0x2122232425262728;
    machine.sound_enabled = 1;
    machine.sound_output = 0x83;
    machine.sound_running = 1;
    machine.sound_period = 0x1234;
    machine.sound_duty_a = 0x2345;
    machine.sound_duty_b = 0x3456;
    machine.sound_last_event = 0x3132333435363738;
    machine.wake_request = 1;
    machine.host_buttons = 0x15;
    machine.events_held = 1;
    machine.ir_time_base = 0x4142434445464748;
}

std::vector<u8> serialise(Machine& machine) {
    // The 0xEE filling makes a byte that transfer_state skips stand out, where a zero could look
    // like a real value. The buffer needs its room beforehand: transfer_state gets only a pointer
    // and returns the length it used, to which the vector is then cut.
    std::vector<u8> buffer(STATE_BUFFER_SIZE, 0xEE);
    std::size_t length = transfer_state(StateDirection::machine_to_buffer, buffer.data(), machine);
    buffer.resize(length);
    return buffer;
}

TEST(StateFormat, LengthIs6216) {
    auto machine = make_test_machine();
    EXPECT_EQ(serialise(*machine).size(), STATE_LENGTH);
    EXPECT_EQ(state_length(), STATE_LENGTH);
}

TEST(StateFormat, FieldsLieBigEndianAtTheirOffsets) {
    auto machine = make_test_machine();
    fill_core(*machine);
    std::vector<u8> bytes = serialise(*machine);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("PWS\x01", 4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 4, machine->ram, RAM_SIZE));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 2052, machine->lcd.vram, 4096));
    // A row holds where a field starts, its width in bytes and the value fill_core gave it. Fields
    // follow each other without padding, so offset plus width is the next offset: the time at 6157
    // takes 8 bytes and the seconds come at 6165.
    struct Field {
        std::size_t offset;
        int width;
        u64 value;
    } fields[] = {
        {6148, 1, 3},      {6149, 1, 0x51},   {6150, 1, 17},     {6151, 1, 0x2A},
        {6152, 1, 3},      {6153, 1, 2},  // 6152: display on, and bit 1 the reverse flag      {6154, 2, 0x8122}, {6156, 1, 1},
        {6157, 8, 0x0102030405060708},        {6165, 1, 0x59},   {6166, 1, 0x48},
        {6167, 1, 0x23},   {6168, 1, 3},      {6169, 8, 0x1112131415161718},
        {6177, 1, 0x1C},   {6178, 1, 0x1D},   {6179, 1, 1},      {6180, 8, 0x2122232425262728},
        {6188, 1, 1},      {6189, 1, 0x83},   {6190, 1, 1},      {6191, 2, 0x1234},
        {6193, 2, 0x2345}, {6195, 2, 0x3456}, {6197, 8, 0x3132333435363738},
        {6205, 1, 1},      {6206, 1, 0x15},   {6207, 1, 1},      {6208, 8, 0x4142434445464748},
    };
    for (const Field& field : fields)
        EXPECT_EQ(big_endian_at(bytes, field.offset, field.width), field.value) << "offset " << field.offset;
}

TEST(StateFormat, ReadingRestoresEveryFieldAndSkipsTheMagic) {
    auto original = make_test_machine();
    fill_core(*original);
    std::vector<u8> bytes = serialise(*original);
    bytes[0] = 'X';  // the reader leaves checking the magic to its caller
    bytes[3] = 9;
    auto restored = make_test_machine();
    EXPECT_EQ(transfer_state(StateDirection::buffer_to_machine, bytes.data(), *restored), STATE_LENGTH);
    std::vector<u8> again = serialise(*restored);
    // The comparison starts at byte 4 because bytes has its magic spoilt while serialise writes a
    // proper one. Writing the restored machine out again covers the whole core, including the
    // fields not looked at one by one below.
    EXPECT_TRUE(std::equal(again.begin() + 4, again.end(), bytes.begin() + 4));
    EXPECT_EQ(restored->now, original->now);
    EXPECT_EQ(restored->sound_duty_b, original->sound_duty_b);
    EXPECT_EQ(restored->lcd.command_length, 1);
    EXPECT_EQ(restored->lcd.display_on, 1);
    EXPECT_EQ(restored->lcd.reverse, 1);
}

// States written before the controller knew the reverse flag hold 0 or 1 in the display-on
// byte: they load, with normal levels.
TEST(StateFormat, StatesFromBeforeTheReverseFlagLoadWithNormalLevels) {
    for (const char* name : {"demo_walking", "core_without_trailer"}) {
        SCOPED_TRACE(name);
        std::vector<u8> bytes = read_file(std::string(STEPWALKER_SOURCE_DIR) + "/tests/fuzz/corpus/save_state/" + name + ".state");
        // load_state takes no length, so the size has to be checked before it reads from the
        // pointer.
        ASSERT_TRUE(is_readable_state(bytes.data(), bytes.size()));
        auto machine = make_test_machine();
        // Set beforehand, so that the 0 expected below shows the load wrote the flag and didn't
        // just leave it.
        machine->lcd.reverse = 1;
        load_state(*machine, bytes.data());
        EXPECT_EQ(machine->lcd.display_on, 1);
        EXPECT_EQ(machine->lcd.reverse, 0);
    }
}

TEST(StateFormat, OnlyTheExactLengthMagicAndVersionAreReadable) {
    auto machine = make_test_machine();
    std::vector<u8> bytes = serialise(*machine);
    EXPECT_TRUE(is_readable_state(bytes.data(), bytes.size()));
    EXPECT_FALSE(is_readable_state(bytes.data(), bytes.size() - 1));
    bytes.push_back(0);
    EXPECT_FALSE(is_readable_state(bytes.data(), bytes.size()));
    bytes.pop_back();
    bytes[3] = 2;
    EXPECT_FALSE(is_readable_state(bytes.data(), bytes.size()));
}

// A state is the core followed by known records, each at most once, in any order: the trailer
// naming the EEPROM image and the wall-clock time of the save. States from before either
// record stay readable.
TEST(StateFormat, RecordsFollowTheCoreOnceEachInAnyOrder) {
    auto machine = make_test_machine();
    const std::vector<u8> core = serialise(*machine);
    const std::vector<u8> trailer = [] {
        // Only the tag is real; the rest is 0x5A, a digest that matches no image here.
        // is_readable_state looks at the shape of the records and accepts it, while check_state at
        // the end compares the digest and refuses it.
        std::vector<u8> bytes(std::begin(STATE_TRAILER_TAG), std::end(STATE_TRAILER_TAG));
        bytes.resize(STATE_TRAILER_SIZE, 0x5A);
        return bytes;
    }();
    const std::vector<u8> saved_at = [] {
        std::vector<u8> bytes;
        append_state_saved_at(bytes, 0x0000018BCFE56800);
        return bytes;
    }();
    std::vector<u8> saved_at_v2 = saved_at;
    saved_at_v2[3] = 2;
    struct Case {
        const char* name;
        std::vector<std::vector<u8>> records;
        bool readable;
        bool says_when;
    } cases[] = {
        {"the core alone", {}, true, false},
        {"with the trailer", {trailer}, true, false},
        {"with both", {trailer, saved_at}, true, true},
        {"with both the other way round", {saved_at, trailer}, true, true},
        {"with the time alone", {saved_at}, true, true},
        {"the time twice", {trailer, saved_at, saved_at}, false, false},
        {"the trailer twice", {trailer, trailer}, false, false},
        {"a time of another version", {trailer, saved_at_v2}, false, false},
        {"a time cut short", {trailer, std::vector<u8>(saved_at.begin(), saved_at.end() - 1)}, false, false},
        {"half a tag", {trailer, std::vector<u8>(saved_at.begin(), saved_at.begin() + 2)}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = core;
        for (const std::vector<u8>& record : c.records) bytes.insert(bytes.end(), record.begin(), record.end());
        EXPECT_EQ(is_readable_state(bytes.data(), bytes.size()), c.readable) << c.name;
        // A state that isn't readable gives no time either, even when a whole time record is in
        // it, as in the case of the time twice.
        std::optional<u64> when = state_saved_at(bytes.data(), bytes.size());
        EXPECT_EQ(when.has_value(), c.says_when) << c.name;
        if (when) {
            EXPECT_EQ(*when, 0x0000018BCFE56800u) << c.name;
        }
    }

    // The trailer is found wherever it stands: a state saved with another image is refused.
    std::vector<u8> other_image = core;
    other_image.insert(other_image.end(), saved_at.begin(), saved_at.end());
    other_image.insert(other_image.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(check_state(other_image.data(), other_image.size(), machine->eeprom, open_rom_window()).verdict,
              StateVerdict::other_image);
}

TEST(StateFormat, LoadStateLeavesTheHostAttachmentsAndReconnectsTheServices) {
    auto original = make_test_machine();
    fill_core(*original);
    std::vector<u8> bytes = serialise(*original);
    auto machine = make_test_machine();
    // load_state must set this pointer to the machine's own services; the EEPROM and the motion
    // mode aren't part of a state, so the values set here have to survive.
    machine->host = nullptr;
    machine->eeprom[5] = 0x42;
    machine->motion_mode = 2;
    load_state(*machine, bytes.data());
    EXPECT_EQ(machine->host, &machine->services);
    EXPECT_EQ(machine->eeprom[5], 0x42);
    EXPECT_EQ(machine->motion_mode, 2);
    EXPECT_EQ(machine->next_sample, original->next_sample);
}

TEST(StateFormat, LoadStateSoundsTheRestoredBuzzerAtOnce) {
    auto playing = make_test_machine();
    playing->sound_enabled = 1;
    playing->sound_output = 0x83;
    playing->sound_period = 32;
    playing->sound_duty_a = 16;
    playing->sound_duty_b = 16;
    std::vector<u8> bytes = serialise(*playing);
    auto machine = make_test_machine();
    load_state(*machine, bytes.data());
    // 32768 ticks a second divided by the period of 32 gives 1024 Hz. The sent values are equal
    // already though no tick has run, so the load itself passed the tone on.
    EXPECT_EQ(machine->tone_frequency, 1024u);
    EXPECT_EQ(machine->tone_level, 2);
    EXPECT_EQ(machine->tone_sent_frequency, 1024u);
    EXPECT_EQ(machine->tone_sent_level, 2);

    // A silent state silences a buzzer that was sounding.
    auto silent = make_test_machine();
    std::vector<u8> quiet = serialise(*silent);
    load_state(*machine, quiet.data());
    EXPECT_EQ(machine->tone_frequency, 0u);
    EXPECT_EQ(machine->tone_level, 0);
}

// ---- the real program: files and boot paths ----

std::vector<u8> sha1_bytes(const std::vector<u8>& bytes) {
    std::string hex = sha1_hex(bytes.data(), bytes.size());
    std::vector<u8> digest;
    for (std::size_t i = 0; i < hex.size(); i += 2) digest.push_back(static_cast<u8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return digest;
}

struct WalkerFiles : ::testing::Test {
    TemporaryFolder work;
    TemporaryFolder data;
    std::string eeprom = work / "walker.bin";
    std::string state = work / "walker.bin.state";

    // The program finds the ROM here without --rom. The line about installing it goes to standard
    // output, so the tests can compare standard error exactly.
    void SetUp() override { copy_open_rom(work / "PWROM.bin"); }

    // The path goes last, after the options in extra. seconds is text because the program takes
    // fractions such as 0.01, a single tick of 10 ms.
    ProgramResult run(const std::string& seconds, const std::string& eeprom_path, std::vector<std::string> extra = {}) {
        ProgramRun run;
        run.arguments = {"--headless", seconds};
        run.arguments.insert(run.arguments.end(), extra.begin(), extra.end());
        run.arguments.push_back(eeprom_path);
        run.working_directory = work.path();
        run.data_home = data.path();
        return run_program(run);
    }
    u64 saved_now() { return big_endian_at(read_file(state), 6157, 8); }
    // A formatted EEPROM starts with these eight bytes of the ROM, 0xBF98 up to but not including
    // 0xBFA0; comparing them tells whether a walker was formatted for this ROM.
    std::vector<u8> rom_signature() {
        const std::vector<u8>& rom = open_rom_image();
        return std::vector<u8>(rom.begin() + 0xBF98, rom.begin() + 0xBFA0);
    }
};

TEST_F(WalkerFiles, ANewPathColdBootsAndSavesAFormattedWalker) {
    // Taken before the run so that the time in the state can be held between two readings of the
    // same clock.
    const u64 started_ms = wall_clock_ms();
    ProgramResult result = run("1", "walker.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "walker.bin not found: starting a blank walker\n");
    std::vector<u8> image = read_file(eeprom);
    ASSERT_EQ(image.size(), EEPROM_SIZE);
    EXPECT_EQ(std::vector<u8>(image.begin(), image.begin() + 8), rom_signature());
    std::vector<u8> saved = read_file(state);
    // 24 is a tag of 4 bytes and a digest of 20, 12 a tag of 4 and a time of 8, which makes 6252
    // bytes in all.
    ASSERT_EQ(saved.size(), STATE_LENGTH + 24 + 12) << "the core, the trailer naming the EEPROM image, the time";
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), std::string("PWS\x01", 4));
    EXPECT_EQ(std::string(saved.begin() + STATE_LENGTH, saved.begin() + STATE_LENGTH + 4), std::string("PWE\x01", 4));
    EXPECT_EQ(std::vector<u8>(saved.begin() + STATE_LENGTH + 4, saved.begin() + STATE_LENGTH + 24), sha1_bytes(image));
    EXPECT_EQ(std::string(saved.begin() + STATE_LENGTH + 24, saved.begin() + STATE_LENGTH + 28), std::string("PWT\x01", 4));
    const u64 saved_at = big_endian_at(saved, STATE_LENGTH + 28, 8);
    EXPECT_GE(saved_at, started_ms);
    EXPECT_LE(saved_at, wall_clock_ms());
    EXPECT_EQ(saved_now(), 100u * 327u);  // 100 ticks of 10 ms, each truncated to 327 device ticks
    EXPECT_FALSE(file_exists(temporary_path_for(eeprom)));
    EXPECT_FALSE(file_exists(temporary_path_for(state)));
    EXPECT_FALSE(file_exists(eeprom + ".bak"));
}

TEST_F(WalkerFiles, ASecondRunRestoresTheStateAndContinues) {
    ASSERT_EQ(run("1", "walker.bin").status, 0);
    std::vector<u8> first_image = read_file(eeprom);
    ProgramResult second = run("1", "walker.bin");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    // 65,400 ticks: the first run's 32,700 carried on by the second. A fresh boot would leave
    // 32,700 again.
    EXPECT_EQ(saved_now(), 2u * 100u * 327u);
    EXPECT_EQ(read_file(eeprom).size(), EEPROM_SIZE);
}

TEST_F(WalkerFiles, UnreadableStatesBootFresh) {
    ASSERT_EQ(run("1", "walker.bin").status, 0);
    const std::vector<u8> good = read_file(state);
    std::vector<u8> version_2 = good;
    version_2[3] = 2;
    std::vector<u8> foreign = good;
    foreign[0] = 'X';
    std::vector<u8> long_state = good;
    long_state.push_back(0);
    // One byte short, one byte long, another version, another magic and an empty file. A run saves
    // a good state over the bad one, so the loop has to write its case anew each time.
    const std::vector<u8> cases[] = {std::vector<u8>(good.begin(), good.end() - 1), long_state, version_2, foreign,
                                     std::vector<u8>()};
    for (const std::vector<u8>& unreadable : cases) {
        write_file(state, unreadable);
        ProgramResult result = run("1", "walker.bin");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "walker.bin.state isn't a save state this version reads: booting fresh\n")
            << unreadable.size();
        EXPECT_EQ(saved_now(), 100u * 327u) << "a fresh boot starts device time at 0";
    }
}

TEST_F(WalkerFiles, AShortEepromFileIsReportedAndPadded) {
    write_file(eeprom, std::vector<u8>(100, 0xFF));
    ProgramResult result = run("0.01", "walker.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "walker.bin: only 100 bytes\n");
    EXPECT_EQ(read_file(eeprom).size(), EEPROM_SIZE);
}

TEST_F(WalkerFiles, AForeignWalkerIsCopiedBeforeTheColdBootFormatsIt) {
    std::vector<u8> foreign(EEPROM_SIZE, 0xFF);
    // The first bytes are 0, 3, 6 and so on: neither the ROM's signature nor blank, so the program
    // treats the file as a walker it has to keep a copy of.
    for (int i = 0; i < 0x400; ++i) foreign[i] = static_cast<u8>(i * 3);
    write_file(eeprom, foreign);
    ProgramResult result = run("0.01", "walker.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "walker.bin isn't formatted for this ROM: keeping a copy in walker.bin.bak\n");
    EXPECT_EQ(read_file(eeprom + ".bak"), foreign);
    std::vector<u8> image = read_file(eeprom);
    EXPECT_EQ(std::vector<u8>(image.begin(), image.begin() + 8), rom_signature());

    // Formatted now: later runs keep no further copy.
    std::remove((eeprom + ".bak").c_str());
    std::remove(state.c_str());
    EXPECT_EQ(run("0.01", "walker.bin").err, "");
    EXPECT_FALSE(file_exists(eeprom + ".bak"));
}

TEST_F(WalkerFiles, ABlankImageNeedsNoCopy) {
    write_file(eeprom, std::vector<u8>(EEPROM_SIZE, 0xFF));
    ProgramResult result = run("0.01", "walker.bin");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(file_exists(eeprom + ".bak"));
}

TEST_F(WalkerFiles, ASaveThatFailsIsReportedAndTheRunGoesOn) {
    // Folders in the way of the temporary files make both saves fail, whoever runs the test.
    std::string path = work / "walker.bin";
    mkdir(temporary_path_for(path).c_str(), 0700);
    mkdir(temporary_path_for(path + ".state").c_str(), 0700);
    ProgramResult result = run("0.5", path, {"--shot", "shot.pgm"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, path + " not found: starting a blank walker\n" + "couldn't save " + path + "\n" +
                              "couldn't save " + path + ".state\n");
    EXPECT_EQ(read_file(work / "shot.pgm").size(), 13u + FRAME_SIZE);
}

TEST_F(WalkerFiles, AFailedSaveLeavesThePreviousFileWhole) {
    ASSERT_EQ(run("1", "walker.bin").status, 0);
    std::vector<u8> before = read_file(eeprom);
    // A folder in the way of the temporary file makes the next save fail before PATH is touched.
    mkdir(temporary_path_for(eeprom).c_str(), 0700);
    ProgramResult result = run("1", "walker.bin");
    // The program was given the bare name, so the folder and its slash are cut off the path before
    // the message is looked for.
    EXPECT_NE(result.err.find("couldn't save " + eeprom.substr(work.path().size() + 1) + "\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(eeprom), before);
    rmdir(temporary_path_for(eeprom).c_str());
}

// A walker on a screen it can't leave (the motion test has no buttons) comes back to it at
// every start; --reset starts it afresh from its EEPROM instead, and it counts steps again.
TEST_F(WalkerFiles, ResetLeavesTheMotionTestForTheHomeScreen) {
    write_walker_on_motion_test(eeprom);
    // RAM follows the 4 bytes of magic in a state, so an address becomes an offset by taking off
    // RAM_START and adding 4.
    constexpr std::size_t SCREEN_STATE_OFFSET = 4 + (ram::screen_state - RAM_START);
    ProgramResult kept = run("1", "walker.bin");
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(read_file(state).at(SCREEN_STATE_OFFSET), screen::motion_test) << "restored as it was";

    ProgramResult reset = run("60", "walker.bin", {"--reset", "--script", "2:W"});
    ASSERT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(reset.out, "Resetting walker.bin: the walker starts afresh from its EEPROM, without its save state\n");
    EXPECT_EQ(reset.err, "");
    const std::vector<u8> after = read_file(state);
    EXPECT_EQ(after.at(SCREEN_STATE_OFFSET), screen::home);
    EXPECT_GT(big_endian_at(after, 4 + (ram::today_steps - RAM_START), 4), 0u);
    EXPECT_EQ(big_endian_at(after, 6157, 8), 6000u * 327u) << "device time starts again from 0";
}

}  // namespace
