// The window's pieces that need no display: the status line, where the screen goes, the keys,
// the recent walkers, the pictures folder, the volume, the screenshot's pixels and the
// catching up of time away.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <optional>
#include <ctime>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/power_states.h"
#include "host/audio_output.h"
#include "host/catch_up.h"
#include "host/interactive_loop.h"
#include "host/recent_files.h"
#include "host/status_line.h"
#include "host/user_folders.h"
#include "host/window_keys.h"
#include "host/window_layout.h"
#include "host/window_screenshot.h"
#include "program_run.h"
#include "support/golden_frames.h"
#include "support/test_machine.h"

namespace {

TEST(StatusLine, NamesTheFileAndCountsStepsAndWatts) {
    auto machine = make_test_machine();
    // The registered bit decides which kind of line comes out. With it the counts are shown;
    // without it the same call returns a hint, as the next test shows by clearing it.
    set_ram_bits(*machine, ram::activity_flags, ACTIVITY_REGISTERED);
    // RAM holds the counters big-endian, so they go in through the big-endian helpers in their own
    // widths: 32 bits for the steps, 16 for the watts.
    write_be32(*machine, ram::today_steps, 12345);
    write_be16(*machine, ram::watts, 678);
    EXPECT_EQ(status_first_line(*machine, "walker.bin"), "walker.bin · 12345 steps · 678 W");
}

// A walker counts no steps before its first walk: the line says what to do instead, for a
// blank walker (register it) as for one a peer registered that has no walk yet (send it on one).
TEST(StatusLine, AnUnregisteredWalkerSaysHowToRegisterIt) {
    auto blank = make_test_machine();
    cold_boot(*blank);
    EXPECT_EQ(status_first_line(*blank, "new.bin"), "new.bin · Not registered: Infrared > Register this walker");
    auto demo = make_test_machine();
    load_demo_walker(*demo);
    cold_boot(*demo);
    EXPECT_EQ(status_first_line(*demo, "demo.bin"), "demo.bin · 0 steps · 100 W");
    // Only this bit changes between the two checks on the demo walker, so the switch from counts
    // to hint hangs on it alone. Which of the two hints appears depends on the rest of the
    // machine: the blank walker above got the other one.
    clear_ram_bits(*demo, ram::activity_flags, ACTIVITY_REGISTERED);
    EXPECT_EQ(status_first_line(*demo, "demo.bin"), "demo.bin · No walk yet: Infrared > Send on a walk");
}

// Each row sets the machine's motion and power and the window's own state, then checks two texts
// made from those same inputs: the second status line and the notice.
TEST(StatusLine, ClockMotionDisplayAndWhatTheWindowDoes) {
    struct Case {
        // 0 reads as still, 1 as walking and 2 as running.
        i32 motion_mode;
        u8 power;
        // The braces give, in order, paused, fast-forward, muted, a number and catching up. The
        // number (100 or 50) leaves no trace in the expected texts. An empty pair of braces adds
        // nothing after the power part of the line.
        FrontState front;
        const char* second_line;
        // Paused wins over a dark display: the row that is both asleep and paused expects
        // "Paused". Catching up doesn't replace the notice, and with the display on and no pause
        // it is empty.
        const char* notice;
    };
    const Case cases[] = {
        {0, POWER_DISPLAY_ON, {}, "09:05 · still · display on", ""},
        {1, POWER_AWAKE, {}, "09:05 · walking · display off", "display off — press a key"},
        {2, POWER_ASLEEP, {}, "09:05 · running · asleep", "display off — press a key"},
        {1, POWER_DISPLAY_ON, {true, false, false, 100}, "09:05 · walking · display on · paused", "Paused"},
        {0, POWER_ASLEEP, {true, true, true, 50}, "09:05 · still · asleep · paused · fast-forward · muted", "Paused"},
        {0, POWER_DISPLAY_ON, {false, true, false, 100}, "09:05 · still · display on · fast-forward", ""},
        {0, POWER_ASLEEP, {false, false, false, 100, true}, "09:05 · still · asleep · catching up",
         "display off — press a key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second_line);
        auto machine = make_test_machine();
        machine->clock_hour = 0x09;  // BCD
        machine->clock_minute = 0x05;
        // 59 seconds, yet each row expects 09:05: the seconds are dropped, not rounded up to
        // 09:06.
        machine->clock_second = 0x59;
        machine->motion_mode = c.motion_mode;
        set_power_state(*machine, c.power);
        EXPECT_EQ(status_second_line(*machine, c.front), c.second_line);
        EXPECT_EQ(device_notice(*machine, c.front), c.notice);
    }
}

// A name without any slash comes back whole.
TEST(StatusLine, FileNameIsThePathsLastPart) {
    EXPECT_EQ(file_name_of("/home/me/walkers/mine.bin"), "mine.bin");
    EXPECT_EQ(file_name_of("mine.bin"), "mine.bin");
}

// The scale is the smaller of width / 96 and (height - top - bottom) / 64 in whole numbers, and at
// least 1. For 700x500 with bars of 19 and 55, 426 rows are free: 700 / 96 gives 7, 426 / 64 gives
// 6, so the scale is 6 and the picture 576x384. It starts at x = (700 - 576) / 2 = 62 and y = 19 +
// (426 - 384) / 2 = 40.
TEST(ScreenPlacement, LargestWholeScaleThatFitsCentredBetweenTheBars) {
    struct Case {
        int width, height, top, bottom;
        ScreenPlacement expected;
    };
    // The expected braces hold scale, x, y, width and height. Odd leftovers round down: 191 - 96 =
    // 95 gives x = 47. In a window smaller than the screen the position goes negative, so 50 wide
    // gives x = (50 - 96) / 2 = -23 and the picture stays centred, cut off at both sides.
    const Case cases[] = {
        {576, 384 + 19 + 55, 19, 55, {6, 0, 19, 576, 384}},        // the starting size of --scale 6
        {700, 500, 19, 55, {6, 62, 19 + 21, 576, 384}},            // resized: scale 6, centred both ways
        {1920, 1080, 19, 55, {15, 240, 19 + 23, 1440, 960}},       // fullscreen: height decides
        {2000, 300, 19, 55, {3, 856, 19 + 17, 288, 192}},          // wide and low
        {191, 500, 19, 55, {1, 47, 19 + 181, 96, 64}},             // one pixel short of scale 2
        {50, 40, 19, 55, {1, -23, 19 + (-34 - 64) / 2, 96, 64}},   // smaller than the screen: still scale 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScreenPlacement placement = place_screen(c.width, c.height, c.top, c.bottom);
        EXPECT_EQ(placement.scale, c.expected.scale);
        EXPECT_EQ(placement.x, c.expected.x);
        EXPECT_EQ(placement.y, c.expected.y);
        EXPECT_EQ(placement.width, c.expected.width);
        EXPECT_EQ(placement.height, c.expected.height);
    }
}

// Tab is the key here whose release matters: fast-forward lasts while it is held, so its press and
// its release give different actions, and the repeats in between give none.
TEST(WindowKeys, ActionsByKeyModifierAndDirection) {
    struct Case {
        SDL_Keycode key;
        Uint16 modifiers;
        bool pressed, repeat;
        WindowAction expected;
    };
    // Rows expecting none matter as much as the others: a key the window claimed by mistake would
    // be one the walker's own controls also use, such as Enter without Alt, W or the left arrow.
    const Case cases[] = {
        {SDLK_p, 0, true, false, WindowAction::toggle_pause},
        {SDLK_p, 0, true, true, WindowAction::none},  // holding P doesn't flicker
        {SDLK_p, 0, false, false, WindowAction::none},
        {SDLK_TAB, 0, true, false, WindowAction::fast_forward_on},
        {SDLK_TAB, 0, true, true, WindowAction::none},
        {SDLK_TAB, 0, false, false, WindowAction::fast_forward_off},
        {SDLK_m, 0, true, false, WindowAction::toggle_mute},
        {SDLK_MINUS, 0, true, false, WindowAction::volume_down},
        {SDLK_KP_MINUS, 0, true, false, WindowAction::volume_down},
        {SDLK_PLUS, 0, true, false, WindowAction::volume_up},
        {SDLK_EQUALS, KMOD_LSHIFT, true, false, WindowAction::volume_up},
        {SDLK_F12, 0, true, false, WindowAction::screenshot},
        {SDLK_F11, 0, true, false, WindowAction::toggle_fullscreen},
        {SDLK_RETURN, KMOD_LALT, true, false, WindowAction::toggle_fullscreen},
        {SDLK_RETURN, 0, true, false, WindowAction::none},  // the centre button
        {SDLK_F2, 0, true, false, WindowAction::toggle_status_line},
        {SDLK_F1, 0, true, false, WindowAction::toggle_help},
        {SDLK_o, KMOD_LCTRL, true, false, WindowAction::open_walker},
        {SDLK_s, KMOD_RCTRL, true, false, WindowAction::save_now},
        {SDLK_q, KMOD_LCTRL, true, false, WindowAction::quit},
        {SDLK_w, 0, true, false, WindowAction::none},  // walking belongs to the walker
        {SDLK_LEFT, 0, true, false, WindowAction::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        EXPECT_EQ(window_action_for(c.key, c.modifiers, c.pressed, c.repeat), c.expected);
    }
}

TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostEight) {
    TemporaryFolder folder;
    const std::string list = folder / "recent";
    // A list file that doesn't exist yet reads as an empty list.
    EXPECT_TRUE(read_recent_files(list).empty());
    for (int i = 0; i < 10; ++i) remember_recent_file(list, folder / ("walker" + std::to_string(i) + ".bin"));
    // After ten names the list holds walker9 down to walker2. Walker5 is already in it, so it
    // moves to the front and pushes nothing out: 5, 9, 8, 7, 6, 4, 3, 2. That is why index 5 is
    // walker4 and walker2 is still last.
    std::vector<std::string> recent = remember_recent_file(list, folder / "walker5.bin");
    ASSERT_EQ(recent.size(), RECENT_FILES_KEPT);
    EXPECT_EQ(recent[0], folder / "walker5.bin");
    EXPECT_EQ(recent[1], folder / "walker9.bin");
    EXPECT_EQ(recent[5], folder / "walker4.bin");
    EXPECT_EQ(recent[7], folder / "walker2.bin");
    EXPECT_EQ(read_recent_files(list), recent) << "the list on disk is the one returned";
}

TEST(RecentFiles, RelativePathsAreKeptAbsolute) {
    TemporaryFolder folder;
    // Nothing here creates this file, so remembering a path must not depend on its being there.
    // The "/./" in it checks that the path is tidied as well as made absolute.
    std::vector<std::string> recent = remember_recent_file(folder / "recent", "some/./relative.bin");
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].front(), '/');
    EXPECT_EQ(file_name_of(recent[0]), "relative.bin");
    EXPECT_EQ(recent[0].find("/./"), std::string::npos);
}

// $HOME at the start is replaced by the home folder passed in and an absolute path is taken as it
// stands. A relative path, a missing entry or an empty text gives an empty string.
TEST(UserFolders, PicturesFolderFromUserDirs) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/me/Bilder"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
        {"XDG_PICTURES_DIR=\"relative/not/allowed\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pictures_dir_from_user_dirs(c.text, "/home/me"), c.expected) << c.text;
}

TEST(AudioOutput, VolumeScalesSamples) {
    const i16 loud[4] = {6000, -6000, 2500, 0};
    struct Case {
        int percent;
        i16 expected[4];
    };
    const Case cases[] = {{100, {6000, -6000, 2500, 0}}, {50, {3000, -3000, 1250, 0}}, {0, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        i16 samples[4];
        // Scaling works in place, so each case starts from a fresh copy; otherwise the 50% case
        // would depend on what the one before left.
        std::memcpy(samples, loud, sizeof samples);
        // The buffer is passed as bytes with its length in bytes: 8 for these four 16-bit samples,
        // not 4.
        scale_samples(reinterpret_cast<u8*>(samples), sizeof samples, c.percent);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(samples[i], c.expected[i]) << c.percent << "% sample " << i;
    }
}

// Reads an RGB PNG back with libpng's simplified API.
std::vector<u8> read_rgb_png(const std::string& path, unsigned& width, unsigned& height) {
    // libpng's simplified API needs the structure zeroed and its version set before the first
    // call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Asking for RGB fixes three bytes a pixel whatever the file holds. It has to come before the
    // buffer is made, because PNG_IMAGE_SIZE works from this format. The row stride of 0 below
    // means rows packed without gaps, which the caller's indexing relies on.
    image.format = PNG_FORMAT_RGB;
    std::vector<u8> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return pixels;
}

TEST(WindowScreenshot, EachLcdPixelIsASquareInItsPaletteColour) {
    TemporaryFolder folder;
    u8 frame[FRAME_SIZE];
    // The shade is (row + 3 * column) & 3, so a pixel differs from its neighbours both across and
    // down. Column 1 of row 0 is 3 while column 0 of row 1 is 1, so swapped axes or a shift by one
    // pixel would show up as wrong colours.
    for (int i = 0; i < FRAME_SIZE; ++i) frame[i] = static_cast<u8>((i / FRAME_WIDTH + i % FRAME_WIDTH * 3) & 3);
    for (int scale : {1, 3}) {
        const std::string path = folder / ("shot" + std::to_string(scale) + ".png");
        ASSERT_TRUE(write_palette_png(path, frame, scale, DISPLAY_PALETTE));
        // These stay 0 if the PNG can't be read, so the size checks stop the test before the empty
        // pixel vector is indexed.
        unsigned width = 0, height = 0;
        std::vector<u8> pixels = read_rgb_png(path, width, height);
        ASSERT_EQ(width, unsigned(FRAME_WIDTH * scale));
        ASSERT_EQ(height, unsigned(FRAME_HEIGHT * scale));
        // Mismatches are counted, so that a bad picture gives one failure for its scale instead of
        // one for each pixel.
        int wrong = 0;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                // Whole division leads back to the LCD pixel: at scale 3, picture columns 3 to 5
                // all belong to LCD column 1.
                const u32 colour = DISPLAY_PALETTE[frame[(y / scale) * FRAME_WIDTH + x / scale]];
                const u8* pixel = &pixels[(y * width + x) * 3];
                if (pixel[0] != ((colour >> 16) & 0xFF) || pixel[1] != ((colour >> 8) & 0xFF) || pixel[2] != (colour & 0xFF))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "at scale " << scale;
    }
    // A missing folder is reported as a failure, not created.
    EXPECT_FALSE(write_palette_png(folder / "no/such/folder/shot.png", frame, 2, DISPLAY_PALETTE));
}

TEST(WindowScreenshot, NamedByLocalDateAndTime) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    // Months count from 0, so 11 is the 12 in the expected name.
    when.tm_mon = 11;
    when.tm_mday = 16;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    // -1 lets mktime work out whether summer time holds on that day. A fixed 0 would move the hour
    // in time zones where December is in summer time.
    when.tm_isdst = -1;
    EXPECT_EQ(screenshot_file_name(std::mktime(&when)), "stepwalker-2026-12-16-090507.png");
}

// ---- time away, as the window catches it up ----

constexpr u64 SAVED_AT_MS = 1'700'000'000'000;
constexpr u64 MINUTE_MS = 60'000;
constexpr u64 DAY_MS = 24 * 60 * MINUTE_MS;

// An empty line means there is nothing to tell the user, while a clock set back or too long a gap
// is explained. In none of these cases is any time left owing.
TEST(CatchUp, NothingRunsWithoutATimeOrWhenTheClockDisagrees) {
    struct Case {
        std::optional<u64> saved_at;
        u64 now;
        const char* line;
    } cases[] = {
        {std::nullopt, SAVED_AT_MS, ""},
        {SAVED_AT_MS, SAVED_AT_MS, ""},
        {SAVED_AT_MS, SAVED_AT_MS - 125 * MINUTE_MS, "Clock went back 2 h 5 min: nothing run"},
        {SAVED_AT_MS, SAVED_AT_MS + 400 * DAY_MS, "Away over a year: nothing run"},
    };
    for (const Case& c : cases) {
        CatchUp catch_up;
        EXPECT_EQ(begin_catch_up(catch_up, c.saved_at, c.now), c.line);
        EXPECT_FALSE(catching_up(catch_up)) << c.line;
    }
}

TEST(CatchUp, RunsTheGapAndTheTimeSpentCatchingUpThenSaysHowLong) {
    auto machine = make_test_machine();
    load_demo_walker(*machine);
    cold_boot(*machine);
    // Taken after the boot, so that the tick count checked at the end covers the catching up
    // alone.
    const u64 start = machine->now;
    CatchUp catch_up;
    EXPECT_EQ(begin_catch_up(catch_up, SAVED_AT_MS, SAVED_AT_MS + 492 * MINUTE_MS), "");
    ASSERT_TRUE(catching_up(catch_up));
    EXPECT_EQ(catch_up_progress(catch_up), "Catching up the time away: 8 h 12 min to go…");

    // A budget of no time still runs one slice, so that the window always moves on.
    EXPECT_FALSE(continue_catch_up(catch_up, *machine, 0));
    // One slice is a minute of the walker's time: 492 minutes owed become 491.
    EXPECT_EQ(catch_up.owed_ms, 491 * MINUTE_MS);
    add_real_time(catch_up, 1500);  // the window's own time meanwhile
    // True comes from the call that pays off the last of the debt. The call with no budget
    // returned false because time was still owed, and the one after the end returns false because
    // nothing is.
    EXPECT_TRUE(continue_catch_up(catch_up, *machine, 60'000));
    EXPECT_FALSE(catching_up(catch_up));
    // The walker's clock runs at 32768 ticks a second: 492 minutes and 1.5 s are 29,521,500 ms, or
    // 967,360,512 ticks. An exact match means no slice lost or added a tick.
    EXPECT_EQ(machine->now - start, (492 * MINUTE_MS + 1500) * 32768 / 1000);
    EXPECT_EQ(catch_up_done(catch_up), "Caught up 8 h 12 min");
    EXPECT_FALSE(continue_catch_up(catch_up, *machine, 60'000)) << "nothing more to finish";
}

}  // namespace
