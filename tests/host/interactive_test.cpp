#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "crafted_walkers.h"
#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "ir_test_socket.h"
#include "peer/peer_session.h"
#include "peer/udp_transport.h"
#include "device/ram_map.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/power_states.h"
#include "host/interactive_loop.h"
#include "host/save_state.h"
#include "host/status_line.h"
#include "ir_test_socket.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

// The device core, the trailer naming the EEPROM image, and the time it was saved at.
constexpr std::size_t SAVED_STATE_SIZE = 6216 + 24 + 12;

TEST(WindowTitle, ByFileNameAndMotionMode) {
    EXPECT_EQ(window_title("mine.bin", 0), "Stepwalker - mine.bin");
    EXPECT_EQ(window_title("mine.bin", 1), "Stepwalker - mine.bin (walking)");
    EXPECT_EQ(window_title("mine.bin", 2), "Stepwalker - mine.bin (running)");
    EXPECT_EQ(window_title("mine.bin", 3), "Stepwalker - mine.bin (walking)");
    EXPECT_EQ(window_title("mine.bin", -1), "Stepwalker - mine.bin (walking)");
}

// The window on a virtual X display: title by motion, size by --scale, keys from xdotool,
// Escape ends the program, and both files are saved at the end.
TEST(InteractiveProgram, WindowKeysAndSavesUnderAVirtualDisplay) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    ProgramResult result = run_under_virtual_display("interactive_session.sh", work, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["title_at_start"], "Stepwalker - walker.bin");
    // The screen at --scale 2 (192x128) under the menu bar and above the status line, in a
    // window wide enough for the menu titles.
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(seen["size"].c_str(), "%dx%d", &width, &height), 2) << seen["size"];
    EXPECT_EQ(width, 256);
    EXPECT_GT(height, 128 + 30);
    EXPECT_EQ(seen["title_walking"], "Stepwalker - walker.bin (walking)");
    EXPECT_EQ(seen["menu_opened"], "yes");
    EXPECT_EQ(seen["alive_after_escape_in_menu"], "yes");
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(read_file(work / "walker.bin").size(), EEPROM_SIZE);
    EXPECT_EQ(read_file(work / "walker.bin.state").size(), SAVED_STATE_SIZE);
    EXPECT_EQ(read_text_file(work / "program.out"), "Installed the ROM as " + data.path() + "/stepwalker/PWROM.bin\n");
    EXPECT_EQ(read_text_file(work / "program.err"), "walker.bin not found: starting a blank walker\n");
}

// The desktop's file dialog (a stand-in zenity here): started with a fixed argument list, a
// cancelled ROM dialog ends the program with the no-ROM message, and chosen files are used.
TEST(InteractiveProgram, FileDialogsChooseTheRomAndTheEeprom) {
    TemporaryFolder work, data;
    copy_open_rom(work / "rom-copy.bin");
    ProgramResult result = run_under_virtual_display("dialog_session.sh", work, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["cancelled_status"], "1");
    EXPECT_EQ(read_text_file(work / "cancelled.err"),
              "No ROM: pass --rom PWROM.bin, or put PWROM.bin in the working directory or in " + data.path() +
                  "/stepwalker/.\n");
    EXPECT_EQ(seen["chosen_status"], "0") << read_text_file(work / "chosen.err");
    EXPECT_EQ(read_text_file(work / "chosen.out"), "Installed the ROM as " + data.path() + "/stepwalker/PWROM.bin\n");
    EXPECT_EQ(read_file(work / "chosen.bin").size(), EEPROM_SIZE);
    EXPECT_EQ(read_file(work / "chosen.bin.state").size(), SAVED_STATE_SIZE);

    const std::string zenity = work / "stand-in/zenity";
    const std::string rom_dialog = zenity + "\n--file-selection\n--title=Choose the walker's ROM dump (PWROM.bin, 48 KB)\n"
                                   "--file-filter=ROM dump (*.bin) | *.bin\n--file-filter=All files | *\n--\n";
    const std::string eeprom_dialog = zenity + "\n--file-selection\n"
                                      "--title=Open a Stepwalker EEPROM (64 KB); a new name starts a blank walker\n--save\n"
                                      "--file-filter=Stepwalker EEPROM (*.bin;*.sav;*.eep) | *.bin *.sav *.eep\n"
                                      "--file-filter=All files | *\n--\n";
    EXPECT_EQ(read_text_file(work / "dialog.log"), rom_dialog + rom_dialog + eeprom_dialog);
}

// A fatal ROM error of an interactive start also shows the error box; its button ends the program.
TEST(InteractiveProgram, AWrongRomShowsTheErrorBox) {
    TemporaryFolder work, data;
    write_file(work / "short.bin", std::vector<u8>(1000, 0));
    ProgramResult result = run_under_virtual_display("error_box_session.sh", work, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["box"], "shown");
    EXPECT_EQ(seen["status"], "1");
    EXPECT_EQ(read_text_file(work / "box.err"), "short.bin isn't a ROM dump of the walker: it should be exactly 48 KB\n");
    EXPECT_FALSE(file_exists(work / "walker.bin"));
}

// ---- the window's keys, layout and drops, read back from what the program saved and showed ----

// The device core of a save state the program wrote, or null when the file isn't one.
std::unique_ptr<Machine> saved_machine(const std::string& path) {
    std::vector<u8> bytes = read_file(path);
    if (!is_readable_state(bytes.data(), bytes.size())) return nullptr;
    auto machine = make_test_machine();
    load_state(*machine, bytes.data());
    return machine;
}

// The demo walker in the work folder, and our ROM beside it.
void prepare_demo_walker(const TemporaryFolder& work, const std::string& name) {
    copy_open_rom(work / "PWROM.bin");
    write_file(work / name, read_file(build_path("demo-walker.bin")));
}

TEST(WindowSession, ATapWakesTheWalkerPauseStopsItAndTabRunsItFaster) {
    TemporaryFolder work, data;
    prepare_demo_walker(work, "walker.bin");
    ProgramRun rest;  // until the walker sleeps
    rest.arguments = {"--rom", "PWROM.bin", "--headless", "200", "walker.bin"};
    rest.working_directory = work.path();
    rest.data_home = data.path();
    ASSERT_EQ(run_program(rest).status, 0);

    ProgramResult result = run_under_virtual_display("walk_session.sh", work, data, {}, "-screen 0 640x480x24", 240);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen.count("missing_save"), 0u) << result.out;

    auto before_tap = saved_machine(work / "before_tap.state");
    auto after_tap = saved_machine(work / "after_tap.state");
    ASSERT_TRUE(before_tap && after_tap);
    EXPECT_NE(power_state(*before_tap), POWER_DISPLAY_ON);
    EXPECT_EQ(seen["woke"], "yes");
    EXPECT_EQ(power_state(*after_tap), POWER_DISPLAY_ON);

    // Tab held for 3 s of wall time: device time runs ahead of the wall clock, and the walk counts steps.
    auto before_fast = saved_machine(work / "before_fast.state");
    auto after_fast = saved_machine(work / "after_fast.state");
    ASSERT_TRUE(before_fast && after_fast);
    const double device_seconds = static_cast<double>(after_fast->now - before_fast->now) / 32768.0;
    const double wall_seconds = std::atof(seen["fast_wall_seconds"].c_str());
    EXPECT_GT(wall_seconds, 0.0);
    EXPECT_GT(device_seconds, wall_seconds) << "device " << device_seconds << " s, wall " << wall_seconds << " s";
    EXPECT_GT(read_be32(*after_fast, ram::today_steps), read_be32(*before_fast, ram::today_steps));

    // Paused for 2 s: nothing of the device changes, not the clock, not the steps (only the
    // time of the save does).
    std::vector<u8> paused_first = without_saved_at(read_file(work / "paused_first.state"));
    EXPECT_FALSE(paused_first.empty());
    EXPECT_EQ(without_saved_at(read_file(work / "paused_second.state")), paused_first);

    // Resumed: time and steps go on.
    auto paused = saved_machine(work / "paused_second.state");
    auto resumed = saved_machine(work / "resumed.state");
    ASSERT_TRUE(paused && resumed);
    EXPECT_GT(resumed->now, paused->now);
    EXPECT_GT(read_be32(*resumed, ram::today_steps), read_be32(*paused, ram::today_steps));
}

struct RgbImage {
    int width = 0, height = 0;
    std::vector<u32> pixels;  // 0xRRGGBB
    u32 at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// An xwd capture of a 24-bit window (ZPixmap, 32 bits a pixel): the 100-byte big-endian header
// of 25 words, the window name, the colour map, then the rows.
RgbImage read_xwd(const std::string& path) {
    std::vector<u8> bytes = read_file(path);
    RgbImage image;
    if (bytes.size() < 100) return image;
    auto word = [&bytes](int index) {
        const u8* p = &bytes[index * 4];
        return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
    };
    const u32 header_size = word(0), width = word(4), height = word(5), byte_order = word(7);
    const u32 bits_per_pixel = word(11), bytes_per_line = word(12), colours = word(19);
    const std::size_t start = header_size + static_cast<std::size_t>(colours) * 12;
    if (bits_per_pixel != 32 || start + static_cast<std::size_t>(bytes_per_line) * height > bytes.size()) return image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            const u8* p = &bytes[start + y * bytes_per_line + x * 4];
            u32 value = byte_order == 0 ? (p[2] << 16 | p[1] << 8 | p[0]) : (p[1] << 16 | p[2] << 8 | p[3]);
            image.pixels.push_back(value);
        }
    return image;
}

RgbImage read_png(const std::string& path) {
    RgbImage image;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<u8> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) image.pixels.push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return image;
}

bool matches_at(const RgbImage& window, const RgbImage& shot, int left, int top) {
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (window.at(left + x, top + y) != shot.at(x, y)) return false;
    return true;
}

// Where the screenshot appears in the captured window: the walker's screen as painted.
bool find_shot(const RgbImage& window, const RgbImage& shot, int& left, int& top) {
    for (top = 0; top + shot.height <= window.height; ++top)
        for (left = 0; left + shot.width <= window.width; ++left)
            if (window.at(left, top) == shot.at(0, 0) && matches_at(window, shot, left, top)) return true;
    return false;
}

// Rows from the top (or the bottom) painted in the colour of the window's corner: the menu bar
// (or the lines below the screen).
int bar_rows(const RgbImage& window, bool from_top) {
    const int corner_y = from_top ? 0 : window.height - 1;
    int rows = 0;
    while (rows < window.height && window.at(0, from_top ? rows : window.height - 1 - rows) == window.at(0, corner_y)) ++rows;
    return rows;
}

// The screenshot matches the screen in the window pixel for pixel, at the largest whole scale
// that fits between the bars, centred, on the surround colour.
void expect_screen_placed(const TemporaryFolder& work, const std::string& name, int expected_scale) {
    SCOPED_TRACE(name);
    const RgbImage window = read_xwd(work / (name + ".xwd"));
    const RgbImage shot = read_png(work / (name + ".png"));
    ASSERT_GT(window.width, 0);
    ASSERT_GT(shot.width, 0);
    const int scale = shot.width / FRAME_WIDTH;
    EXPECT_EQ(scale, expected_scale);
    ASSERT_EQ(shot.width, FRAME_WIDTH * scale);
    ASSERT_EQ(shot.height, FRAME_HEIGHT * scale);
    int left = 0, top = 0;
    ASSERT_TRUE(find_shot(window, shot, left, top)) << "the screenshot isn't what the window shows";

    const int free_top = bar_rows(window, true);
    const int free_bottom = window.height - bar_rows(window, false);
    const int gap_above = top - free_top, gap_below = free_bottom - (top + shot.height);
    const int gap_left = left, gap_right = window.width - (left + shot.width);
    EXPECT_GE(gap_above, 0);
    EXPECT_GE(gap_below, 0);
    EXPECT_LE(std::abs(gap_above - gap_below), 1) << "above " << gap_above << ", below " << gap_below;
    EXPECT_LE(std::abs(gap_left - gap_right), 1) << "left " << gap_left << ", right " << gap_right;
    const bool next_scale_fits = window.width >= FRAME_WIDTH * (scale + 1) &&
                                 free_bottom - free_top >= FRAME_HEIGHT * (scale + 1);
    EXPECT_FALSE(next_scale_fits);
    int stray = 0;
    for (int y = free_top; y < free_bottom; ++y)
        for (int x = 0; x < window.width; ++x) {
            const bool on_screen = x >= left && x < left + shot.width && y >= top && y < top + shot.height;
            if (!on_screen && window.at(x, y) != (DISPLAY_SURROUND & 0xFFFFFF)) ++stray;
        }
    EXPECT_EQ(stray, 0) << "pixels around the screen that aren't the surround colour";
}

TEST(WindowSession, ScreenshotsMatchTheScreenAtAWholeScaleCentredWhenResizedAndFullscreen) {
    TemporaryFolder work, data;
    prepare_demo_walker(work, "walker.bin");
    ProgramResult result = run_under_virtual_display("layout_session.sh", work, data, {}, "-screen 0 1024x768x24", 180);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen["resized_size"], "700x500");
    EXPECT_EQ(seen["fullscreen_size"], "1024x768");
    EXPECT_EQ(seen["windowed_size"], "700x500");
    for (const char* shot : {"start_name", "resized_name", "fullscreen_name", "windowed_name"})
        EXPECT_EQ(seen[shot].rfind("stepwalker-", 0), 0u) << shot << "=" << seen[shot];
    expect_screen_placed(work, "start", 2);
    expect_screen_placed(work, "resized", 6);
    expect_screen_placed(work, "fullscreen", 10);
    expect_screen_placed(work, "windowed", 6);
}

TEST(WindowSession, ADroppedWalkerOpensAfterTheCurrentOneIsSaved) {
    TemporaryFolder work, data;
    prepare_demo_walker(work, "first.bin");
    write_file(work / "second.bin", read_file(build_path("demo-walker.bin")));
    ProgramResult result =
        run_under_virtual_display("drop_session.sh", work, data, {DROP_FILE_PATH}, "-screen 0 640x480x24", 120);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen["title_first"], "Stepwalker - first.bin");

    // A folder is refused: the same walker stays, unsaved.
    EXPECT_EQ(seen["folder_drop"], "0");
    EXPECT_EQ(seen["title_after_folder"], "Stepwalker - first.bin");
    EXPECT_EQ(seen["first_saved_before_drop"], "no");
    EXPECT_NE(read_text_file(work / "program.err").find("a-folder is a folder, not a walker's EEPROM file"),
              std::string::npos);

    // A walker file: the first is saved (its fast-forwarded time kept), then the second opens.
    EXPECT_EQ(seen["file_drop"], "0");
    EXPECT_EQ(seen["title_second"], "Stepwalker - second.bin");
    auto first_at_drop = saved_machine(work / "first_at_drop.state");
    ASSERT_TRUE(first_at_drop);
    EXPECT_GT(first_at_drop->now, 0u);
    EXPECT_EQ(read_file(work / "first.bin.state"), read_file(work / "first_at_drop.state")) << "saved once, at the drop";
    EXPECT_EQ(read_file(work / "first.bin").size(), EEPROM_SIZE);
    EXPECT_EQ(read_file(work / "second.bin.state").size(), SAVED_STATE_SIZE);

    // Both are in the recent walkers, the dropped one first.
    EXPECT_EQ(read_text_file(work / "home/.config/stepwalker/recent"),
              work / "second.bin" + "\n" + work / "first.bin" + "\n");
}

u8 screen_of(const Machine& machine) { return ram_read(machine, ram::screen_state); }

// Emulation > Reset walker... asks first; Escape leaves the walker as it is, Return starts it
// afresh from its EEPROM: a walker stuck on the motion test (a screen without buttons) is home.
TEST(WindowSession, ResetAsksFirstThenBringsAWalkerStuckOnTheMotionTestHome) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    write_walker_on_motion_test(work / "walker.bin");
    ProgramResult result = run_under_virtual_display("reset_session.sh", work, data, {}, "-screen 0 640x480x24", 150);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen.count("missing_save"), 0u) << result.out;

    auto stuck = saved_machine(work / "stuck.state");
    auto cancelled = saved_machine(work / "cancelled.state");
    auto reset = saved_machine(work / "reset.state");
    ASSERT_TRUE(stuck && cancelled && reset);
    EXPECT_EQ(screen_of(*stuck), screen::motion_test);
    EXPECT_EQ(screen_of(*cancelled), screen::motion_test) << "Escape answers no";
    EXPECT_GE(cancelled->now, stuck->now);
    EXPECT_EQ(screen_of(*reset), screen::home);
    EXPECT_LT(reset->now, cancelled->now) << "device time starts again at the cold boot";
    EXPECT_EQ(power_state(*reset), POWER_DISPLAY_ON);
}

// A walker saved 30 days ago opens with the month run: its clock agrees with this computer's
// again (within a few seconds), and the days have moved on.
TEST(WindowSession, AWalkerSavedAMonthAgoOpensCaughtUpWithTheRealClock) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    write_walker_saved_days_ago(work / "walker.bin", 30);
    auto before = saved_machine(work / "walker.bin.state");
    ASSERT_TRUE(before);
    // A month runs in about a second; much slower in a sanitizer build on a busy machine.
    ProgramResult result = run_under_virtual_display("time_away_session.sh", work, data, {}, "-screen 0 640x480x24", 240);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen["title"], "Stepwalker - walker.bin");
    std::printf("caught up 30 days in %s s of wall time from the start\n", seen["seconds_to_caught_up"].c_str());

    const std::vector<u8> bytes = read_file(work / "caught_up.state");
    const std::optional<u64> saved_at = state_saved_at(bytes.data(), bytes.size());
    auto after = saved_machine(work / "caught_up.state");
    ASSERT_TRUE(after && saved_at);
    const i32 clock_error = static_cast<i32>(read_be32(*after, ram::clock_seconds) -
                                             walker_clock_at(static_cast<std::int64_t>(*saved_at / 1000)));
    EXPECT_LE(std::abs(clock_error), 3) << "the walker's clock against the real one, in seconds";
    EXPECT_EQ(read_be16(*after, ram::day_count) - read_be16(*before, ram::day_count), 30);
}

// Clicks on the buttons under the screen press the walker's buttons; Walk and Run switch the
// motion as w and r do.
// The sound device runs only around the buzzer's tones: after a silent stretch it is closed
// (a paused device still wakes for every buffer), and the next beep opens it again and is heard.
TEST(WindowSession, ASilentWalkerLetsGoOfTheSoundDeviceAndABeepTakesItBack) {
    TemporaryFolder work, data;
    prepare_demo_walker(work, "walker.bin");
    ProgramResult result = run_under_virtual_display("sound_session.sh", work, data, {}, "-screen 0 640x480x24", 120);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");

    constexpr std::size_t BYTES_A_SECOND = 48000 * 2;  // 16-bit mono
    const std::vector<u8> sound = read_file(work / "sound.raw");
    std::size_t loud = 0;
    for (std::size_t i = 0; i + 1 < sound.size(); i += 2) loud += (sound[i] | sound[i + 1]) != 0;
    EXPECT_GT(loud, 0u) << "the beep after the silence is heard";
    // Written since the device last opened: the beep and what followed it, not the silent
    // seconds before it (about 9 s in all).
    EXPECT_LT(sound.size(), 5 * BYTES_A_SECOND) << sound.size() << " bytes";
}

TEST(WindowSession, TheButtonsUnderTheScreenPressTheWalkersButtons) {
    TemporaryFolder work, data;
    prepare_demo_walker(work, "walker.bin");
    ProgramResult result = run_under_virtual_display("buttons_session.sh", work, data, {}, "-screen 0 640x480x24", 150);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(seen.count("missing_save"), 0u) << result.out;

    auto after_centre = saved_machine(work / "after_centre.state");
    auto after_right = saved_machine(work / "after_right.state");
    ASSERT_TRUE(after_centre && after_right);
    EXPECT_EQ(screen_of(*after_centre), screen::menu);
    EXPECT_EQ(ram_read(*after_centre, ram::menu_cursor), 2) << "the centre button opens the menu on its middle item";
    EXPECT_EQ(screen_of(*after_right), screen::menu);
    EXPECT_EQ(ram_read(*after_right, ram::menu_cursor), 3);
    EXPECT_EQ(seen["title_walk"], "Stepwalker - walker.bin (walking)");
    EXPECT_EQ(seen["title_run"], "Stepwalker - walker.bin (running)");
    EXPECT_EQ(seen["title_still"], "Stepwalker - walker.bin");
}

// The window with the link open sleeps until its walker connects; then a peer's datagrams are
// answered as they come: a blank walker's Connect is met and read by a peer. A connection cut
// short is tried again, as a user would press Connect again.
TEST(WindowSession, WithTheLinkOpenAPeerMeetsAndReadsTheWalker) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    const int walker_port = free_port();
    UdpTransport link;
    std::string error;
    ASSERT_TRUE(link.open(0, "127.0.0.1", walker_port, error)) << error;
    std::optional<std::vector<u8>> identity;
    std::thread peer_side([&] {
        for (int attempt = 0; attempt < 3 && !identity; ++attempt) {
            PeerSession peer(link, {0x3C, 0x5A, 0x96, static_cast<u8>(0xE1 + attempt)});
            if (peer.connect(30000).get()) identity = peer.read_identity().get();
            peer.end();
        }
        write_file(work / "peer_done", {});
    });
    ProgramResult result = run_under_virtual_display("ir_window_session.sh", work, data,
                                                     {link_text(walker_port, link.local_port())}, "-screen 0 640x480x24", 150);
    peer_side.join();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["peer_done"], "yes");
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    ASSERT_TRUE(identity) << "the peer read the walker's identity";
    EXPECT_EQ(identity->size(), 104u);
}

// A walker whose progress can't be saved says so: a warning box at the start, a box and the
// message line when a save fails, a question before quitting or opening another walker. A
// hang-up ends a window run with a save.
TEST(WindowSession, AFailedSaveLooksLikeOneAndAHangUpSaves) {
    TemporaryFolder work, data;
    prepare_demo_walker(work, "walker.bin");
    write_file(work / "second.bin", read_file(build_path("demo-walker.bin")));
    ProgramRun first;
    first.arguments = {"--rom", "PWROM.bin", "--headless", "1", "walker.bin"};
    first.working_directory = work.path();
    first.data_home = data.path();
    ASSERT_EQ(run_program(first).status, 0);
    const std::vector<u8> image = read_file(work / "walker.bin");
    chmod((work / "walker.bin").c_str(), 0444);  // read-only: never replaced, by root either

    ProgramResult result =
        run_under_virtual_display("save_problem_session.sh", work, data, {DROP_FILE_PATH}, "-screen 0 640x480x24", 180);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["start_box"], "shown");
    EXPECT_EQ(seen["save_box"], "shown");
    EXPECT_EQ(seen["open_box"], "shown");
    EXPECT_EQ(seen["title_after_open_declined"], "Stepwalker - walker.bin");
    EXPECT_EQ(seen["quit_box"], "shown");
    EXPECT_EQ(seen["asked_again"], "no");
    EXPECT_EQ(seen["alive_after_keep_running"], "yes");
    EXPECT_EQ(seen["quit_again_box"], "shown");
    EXPECT_EQ(seen["status"], "0");
    EXPECT_EQ(read_file(work / "walker.bin"), image);
    const std::string err = read_text_file(work / "program.err");
    EXPECT_EQ(err.rfind("walker.bin is read-only: this walker's progress won't be saved\n", 0), 0u) << err;
    EXPECT_NE(err.find("couldn't save walker.bin\n"), std::string::npos) << err;

    EXPECT_EQ(seen["hangup_status"], "0") << read_text_file(work / "fresh.err");
    EXPECT_EQ(read_text_file(work / "fresh.err"), "fresh.bin not found: starting a blank walker\nstopped by SIGHUP\n");
    EXPECT_TRUE(saved_machine(work / "fresh.bin.state"));
}

TEST(WindowSession, RunScriptTakesPathsFromTheCallersFolder) {
    TemporaryFolder work, data;
    std::filesystem::create_directories(work / "sub");
    ProgramResult result = run_session("run_script_session.sh",
                                       {std::string(STEPWALKER_SOURCE_DIR) + "/run.sh", work.path(), STEPWALKER_BUILD_DIR},
                                       work, data, "-screen 0 640x480x24", 300);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["title"], "Stepwalker - relative.bin");
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    EXPECT_EQ(read_file(work / "sub/relative.bin").size(), EEPROM_SIZE);
    EXPECT_FALSE(file_exists(std::string(STEPWALKER_SOURCE_DIR) + "/sub/relative.bin"));
    // No sound device: said once, and nothing from the sound libraries.
    const std::string err = read_text_file(work / "program.err");
    EXPECT_NE(err.find("No sound device: the walker runs mute.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
}

std::vector<u8> composed_frame(const Machine& machine) {
    std::vector<u8> frame(FRAME_SIZE);
    compose_frame(machine.lcd, frame.data());
    return frame;
}

// The window with the link: a peer sets the walker's clock over UDP, and once the connection
// is over a press opens the menu and the screen shows it within a second.
TEST(WindowSession, AfterAClockSyncOverTheLinkAPressShowsOnTheScreen) {
    TemporaryFolder work, data;
    prepare_demo_walker(work, "walker.bin");
    ProgramResult result = run_under_virtual_display(
        "ir_clock_session.sh", work, data,
        {build_path("stepwalker-peer"), std::to_string(free_port()), std::to_string(free_port())},
        "-screen 0 640x480x24", 180);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> seen = name_value_lines(result.out);
    EXPECT_EQ(seen["status"], "0") << read_text_file(work / "program.err");
    ASSERT_EQ(seen["peer_status"], "0") << read_text_file(work / "peer.err");
    EXPECT_EQ(read_text_file(work / "peer.out").rfind("set the walker's clock", 0), 0u) << read_text_file(work / "peer.out");

    auto before = saved_machine(work / "before_press.state");
    auto after = saved_machine(work / "after_press.state");
    ASSERT_TRUE(before && after) << result.out;
    EXPECT_EQ(ram_read(*before, ram::screen_state), 0) << "home once the connection is over";
    EXPECT_EQ(ram_read(*after, ram::screen_state), 1) << "the press opened the menu";
    EXPECT_NE(composed_frame(*after), composed_frame(*before)) << "and the screen shows it";
}

TEST(InteractiveProgram, WithoutADisplayItSaysSoAndEnds) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    ProgramRun run;  // run_program leaves DISPLAY and WAYLAND_DISPLAY out
    run.arguments = {"walker.bin"};
    run.working_directory = work.path();
    run.data_home = data.path();
    ProgramResult result = run_program(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("SDL: no display to open a window on (use --headless to run without one)\n"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(file_exists(work / "walker.bin.state"));
}

}  // namespace
