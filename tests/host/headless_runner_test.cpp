/*
 * Tests headless running from the inside out. Input scripts are stepped against a machine in
 * process, made-up frames are turned into PGM and PNG images, and finally the real program runs in
 * temporary folders, where its screenshot and saved state show that both parts are connected. The
 * PGM bytes serve as the reference for the PNG checks.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/input_script.h"
#include "host/screenshot.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

// ---- input script ----

struct ScriptTest : ::testing::Test {
    std::unique_ptr<Machine> machine = make_test_machine();
    InputScript script;

    // Replaces the script but not the machine, which keeps the buttons and motion it had.
    void start(const char* text) { script = start_input_script(std::string(text)); }
    // Runs the script's steps of 10 ms from `from_ms` up to and including `to_ms`.
    void run_steps(u64 from_ms, u64 to_ms) {
        // Equal bounds run exactly one step. Successive calls have to move forward in time, as a
        // run does.
        for (u64 t = from_ms; t <= to_ms; t += 10) apply_due_script_entries(script, *machine, t);
    }
};

TEST_F(ScriptTest, NoScriptNeverTouchesTheInputs) {
    script = start_input_script(std::nullopt);
    machine->buttons = 0;
    run_steps(0, 100000);
    EXPECT_EQ(machine->buttons, 0);
    EXPECT_EQ(machine->motion_mode, 0);
}

TEST_F(ScriptTest, WalkStandPressRelease) {
    // An entry with a colon sets both inputs anew: no W or U means standing, no button letter
    // means released. So "10:" ends the walk, and "12.1:" lets go of the button pressed at 12.
    start("0:W,10:,12:E,12.1:");
    run_steps(0, 0);
    EXPECT_EQ(machine->motion_mode, 1);
    EXPECT_EQ(machine->buttons, 0);
    run_steps(10, 9990);
    EXPECT_EQ(machine->motion_mode, 1);
    run_steps(10000, 10000);
    EXPECT_EQ(machine->motion_mode, 0);
    run_steps(10010, 11990);
    EXPECT_EQ(machine->buttons, 0);
    run_steps(12000, 12000);
    EXPECT_EQ(machine->buttons, HOST_BUTTON_CENTRE);
    EXPECT_EQ(machine->motion_mode, 0);
    run_steps(12010, 12090);
    EXPECT_EQ(machine->buttons, HOST_BUTTON_CENTRE);
    // 12.1 has no exact binary form, yet the entry must be due at this step and not at the next.
    run_steps(12100, 12100);
    EXPECT_EQ(machine->buttons, 0);
    // After the last entry the next time is one no run reaches, so nothing more falls due.
    EXPECT_EQ(script.next_time_seconds, 1e30);
}

TEST_F(ScriptTest, AnEntryWithoutAColonReleasesTheButtonsAndKeepsTheMotion) {
    // With "5:" the walk would end too; without the colon only the buttons change.
    start("0:WEL,5");
    run_steps(0, 4990);
    EXPECT_EQ(machine->buttons, HOST_BUTTON_CENTRE | HOST_BUTTON_LEFT);
    run_steps(5000, 5000);
    EXPECT_EQ(machine->buttons, 0);
    EXPECT_EQ(machine->motion_mode, 1);
}

TEST_F(ScriptTest, EntriesDueAtOneStepApplyInOrder) {
    // The second entry replaces the buttons of the first instead of adding to them, so only the
    // right one stays down.
    start("0:EL,0:R");
    run_steps(0, 0);
    EXPECT_EQ(machine->buttons, HOST_BUTTON_RIGHT);
    start("0:WU,0.005:UW");  // a later U or W wins; 5 ms is due at the step starting at 10 ms
    run_steps(0, 0);
    EXPECT_EQ(machine->motion_mode, 2);
    run_steps(10, 10);
    EXPECT_EQ(machine->motion_mode, 1);
}

TEST_F(ScriptTest, LowerCaseAndUnknownLettersOnlyStandStill) {
    // Starting in motion shows that the entry was applied: had it been ignored, the mode would
    // still be 1.
    machine->motion_mode = 1;
    start("0:w e l r x");
    run_steps(0, 0);
    EXPECT_EQ(machine->motion_mode, 0);
    EXPECT_EQ(machine->buttons, 0);
}

TEST_F(ScriptTest, TimesAreFractionsOfSeconds) {
    start("0.25:U");
    run_steps(0, 240);
    EXPECT_EQ(machine->motion_mode, 0);
    run_steps(250, 250);
    EXPECT_EQ(machine->motion_mode, 2);
}

// ---- screenshot ----

TEST(Screenshot, BlackFrameIsTheHeaderAndZeros) {
    std::vector<u8> frame(FRAME_SIZE, 3);
    std::vector<u8> image = pgm_image(frame.data());
    // The header takes 13 bytes, its newline included; one byte per pixel follows.
    ASSERT_EQ(image.size(), 13u + FRAME_SIZE);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 13), "P5 96 64 255\n");
    for (std::size_t i = 13; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << i;
}

// Each level darkens the pixel by 85: 0 gives 255, 1 gives 170, 2 gives 85 and 3 gives 0. 0xFD has
// 1 in its low two bits and so gives 170.
TEST(Screenshot, LevelsBecomeGreysRowByRow) {
    std::vector<u8> frame(FRAME_SIZE, 0);
    frame[1] = 1;
    frame[FRAME_WIDTH] = 2;  // first pixel of the second row
    frame[FRAME_SIZE - 1] = 3;
    frame[2] = 0xFD;  // only the low two bits are the level
    std::vector<u8> image = pgm_image(frame.data());
    EXPECT_EQ(image[13 + 0], 255);
    EXPECT_EQ(image[13 + 1], 170);
    EXPECT_EQ(image[13 + 2], 170);
    EXPECT_EQ(image[13 + FRAME_WIDTH], 85);
    EXPECT_EQ(image.back(), 0);
}

// Returns the grey pixels without padding between rows, or nothing if the file can't be read,
// which then fails the caller's comparison.
std::vector<u8> decode_png(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    EXPECT_EQ(image.width, static_cast<png_uint_32>(FRAME_WIDTH));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(FRAME_HEIGHT));
    // Checked before the format is set below, because libpng would convert a colour file to grey
    // without complaint.
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_GRAY));
    image.format = PNG_FORMAT_GRAY;
    std::vector<u8> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

TEST(Screenshot, PngHoldsTheSameGreys) {
    TemporaryFolder folder;
    std::vector<u8> frame(FRAME_SIZE);
    // The level changes every 7 pixels and repeats after 28. As 96 is no multiple of 28,
    // neighbouring rows differ, and a shifted or repeated row would show.
    for (int i = 0; i < FRAME_SIZE; ++i) frame[i] = static_cast<u8>((i / 7) & 3);
    ASSERT_TRUE(write_screenshot(folder / "shot.png", frame.data()));
    std::vector<u8> pgm = pgm_image(frame.data());
    EXPECT_EQ(decode_png(folder / "shot.png"), std::vector<u8>(pgm.begin() + 13, pgm.end()));
    EXPECT_FALSE(write_screenshot(folder / "missing/shot.pgm", frame.data()));
}

// ---- the real runner ----

struct HeadlessRuns : ::testing::Test {
    TemporaryFolder work;
    TemporaryFolder data;
    // No run here passes --rom, so the program has to find the ROM in its working folder.
    void SetUp() override { copy_open_rom(work / "PWROM.bin"); }
    ProgramResult run(std::vector<std::string> arguments) {
        ProgramRun run;
        run.arguments = std::move(arguments);
        run.working_directory = work.path();
        run.data_home = data.path();
        return run_program(run);
    }
    // The offset is tied to the layout of the state file and must move with it. at() throws on a
    // shorter file instead of reading past its end.
    u8 saved_host_buttons() { return read_file(work / "walker.bin.state").at(6206); }
};

TEST_F(HeadlessRuns, ScreenshotIsARawGreymapByDefaultAndPngOnRequest) {
    ASSERT_EQ(run({"--headless", "2", "walker.bin"}).status, 0);
    std::vector<u8> pgm = read_file(work / "screen.pgm");
    ASSERT_EQ(pgm.size(), 13u + FRAME_SIZE);
    EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + 13), "P5 96 64 255\n");
    // The four greys 0, 85, 170 and 255 are exactly the multiples of 85 that fit a byte.
    for (std::size_t i = 13; i < pgm.size(); ++i) ASSERT_TRUE(pgm[i] % 85 == 0) << i;

    // The same run again from a fresh walker gives the same picture, as PNG.
    std::remove((work / "walker.bin").c_str());
    // The state has to go as well, so that nothing of the first run is left to continue from.
    std::remove((work / "walker.bin.state").c_str());
    ASSERT_EQ(run({"--headless", "2", "--shot", "screen.png", "walker.bin"}).status, 0);
    EXPECT_EQ(decode_png(work / "screen.png"), std::vector<u8>(pgm.begin() + 13, pgm.end()));
}

TEST_F(HeadlessRuns, AnUnwritableScreenshotIsSkippedSilently) {
    ProgramResult result = run({"--headless", "0.1", "--shot", "no/such/folder/s.pgm", "walker.bin"});
    EXPECT_EQ(result.status, 0);
    // The notice about the new walker is all that is printed: the failed screenshot adds no
    // message, and the walker is still saved.
    EXPECT_EQ(result.err, "walker.bin not found: starting a blank walker\n");
    EXPECT_EQ(read_file(work / "walker.bin").size(), EEPROM_SIZE);
}

TEST_F(HeadlessRuns, TheScriptDrivesTheButtonsTheDeviceReads) {
    // The buttons the firmware last read are part of the save state.
    ASSERT_EQ(run({"--headless", "0.5", "--script", "0:EL,0:R", "walker.bin"}).status, 0);
    // R came last at time 0 and replaced both E and L.
    EXPECT_EQ(saved_host_buttons(), HOST_BUTTON_RIGHT);
    // The release at 0.2 leaves 0.3 seconds for the firmware to read the buttons again before the
    // state is saved.
    ASSERT_EQ(run({"--headless", "0.5", "--script", "0:E,0.2", "walker.bin"}).status, 0);
    EXPECT_EQ(saved_host_buttons(), 0);
    ASSERT_EQ(run({"--headless", "0.5", "--script", "0:W,0.3:WLE", "walker.bin"}).status, 0);
    EXPECT_EQ(saved_host_buttons(), HOST_BUTTON_CENTRE | HOST_BUTTON_LEFT);
}

}  // namespace
