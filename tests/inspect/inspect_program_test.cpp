// End to end: the real stepwalker walks the demo walker headless for an hour, then the real
// stepwalker-inspect reports it; its arguments, its errors and its pictures.
#include <gtest/gtest.h>

#include <png.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/timing/time_base.h"
#include "host/save_state.h"
#include "inspect_fixture.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

std::string inspector_path() { return build_path("stepwalker-inspect"); }

// Runs both programs as separate processes on the same two folders. Relative names such as
// walker.bin resolve in work, and data is the data home, so a ROM that walk installs can be found
// by a later inspect. GoogleTest builds a new fixture for each test, so nothing carries over
// between them.
struct InspectProgram : ::testing::Test {
    TemporaryFolder work;
    TemporaryFolder data;

    // Sets the executable explicitly, because run_program starts the walker program when none is
    // given, which is what walk relies on. The result carries the exit status and both output
    // streams.
    ProgramResult inspect(std::vector<std::string> arguments) {
        ProgramRun run;
        run.executable = inspector_path();
        run.arguments = std::move(arguments);
        run.working_directory = work.path();
        run.data_home = data.path();
        run.time_limit_seconds = 60;
        return run_program(run);
    }
    // Lets the walker program run for the given number of seconds on walker.bin in the work
    // folder, which it creates if there is none. On its way out the program saves the image and
    // its state, the two files the tests then inspect or alter.
    ProgramResult walk(const std::string& seconds, const std::string& script) {
        ProgramRun run;
        run.arguments = {"--rom", build_path("PWROM.bin"), "--headless", seconds, "--script", script, "walker.bin"};
        run.working_directory = work.path();
        run.data_home = data.path();
        return run_program(run);
    }
    // Puts the ROM option in front, so that the formatting verdict doesn't depend on a ROM being
    // installed in the data home.
    std::vector<std::string> with_rom(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--rom", build_path("PWROM.bin")});
        return arguments;
    }
};

// Counts newline characters, so an error message passes as one line only if it ends with a
// newline.
int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(InspectProgram, AWalkerThatWalkedAnHourShowsItsStepsAndJournal) {
    write_file(work / "walker.bin", demo_walker_image());
    // 3630 seconds are one hour and 30 seconds. The hourly save has happened by then, and the
    // steps of the last 30 seconds exist only in the state, which is what sets the live counters
    // apart from the saved ones.
    ASSERT_EQ(walk("3630", "0:W").status, 0);
    // Both files are kept as bytes before the first inspection, for the comparison further down.
    std::vector<u8> eeprom_before = read_file(work / "walker.bin");
    std::vector<u8> state_before = read_file(work / "walker.bin.state");

    ProgramResult result = inspect(with_rom({"walker.bin", "--json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["formatting"]["verdict"], "ours");
    EXPECT_EQ(json["registered"], true);
    EXPECT_EQ(json["companion_walks"], true);
    EXPECT_EQ(json["owner"]["name"], "ROBIN");
    const nlohmann::json& counters = json["counters"];
    EXPECT_EQ(counters["source"], "state");
    EXPECT_GT(counters["today_steps"].get<int>(), 3000) << "an hour of walking";
    // The demo walker starts without lifetime steps and the walk stays within one day, so both
    // counters have counted the same steps.
    EXPECT_EQ(counters["lifetime_steps"], counters["today_steps"]);
    // The demo starts with 100 watts and gains one for every 20 steps, with the remainder dropped:
    // 3010 steps would give 100 + 150 = 250.
    EXPECT_EQ(counters["watts"].get<int>(), 100 + counters["lifetime_steps"].get<int>() / 20);
    EXPECT_EQ(counters["hour_count"], 1);
    EXPECT_GE(json["saved_counters"]["lifetime_steps"].get<int>(), 3000) << "the hourly status save";

    // The hour passed with a companion walking: one hourly entry with the steps up to then.
    const nlohmann::json& entries = json["journal"]["entries"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["kind"], 27);
    EXPECT_EQ(entries[0]["what"], "hourly entry");
    EXPECT_EQ(entries[0]["clock"], "day 2557 01:00:00");
    // The entry was written on the hour, so its steps are compared with the saved counters. The
    // live count has moved on since then.
    EXPECT_EQ(entries[0]["today_steps"], json["saved_counters"]["lifetime_steps"]);

    EXPECT_EQ(read_file(work / "walker.bin"), eeprom_before) << "the inspector never writes";
    EXPECT_EQ(read_file(work / "walker.bin.state"), state_before);

    // The same in words.
    ProgramResult text = inspect(with_rom({"walker.bin"}));
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("Counters (live, from the save state)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("hourly entry"), std::string::npos);
}

// The inspector calls a state live exactly when the program restores it at its next start.
TEST_F(InspectProgram, TheInspectorAndTheProgramAgreeOnTheSaveState) {
    write_file(work / "walker.bin", demo_walker_image());
    // A state straight from the program has to be accepted by the inspector first; otherwise the
    // refusals below would prove nothing.
    ASSERT_EQ(walk("2", "0:W").status, 0);
    ProgramResult restored = inspect(with_rom({"walker.bin"}));
    EXPECT_EQ(restored.status, 0) << restored.out;
    EXPECT_NE(restored.out.find("the live counters"), std::string::npos) << restored.out;

    // The same running walker with its next quarter-second event three days ahead; and the
    // state of another walker, days of walking ahead, cut to the core alone (no trailer).
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*change)(Machine&);
        // False cuts the state to state_length() bytes before it is written.
        bool trailer;
    } cases[] = {
        {"events three days ahead", [](Machine& m) { m.next_quarter = m.now + 3 * 86400 * TICKS_PER_SECOND; }, true},
        {"another walker's state without its trailer",
         [](Machine& m) {
             write_be32(m, ram::lifetime_steps, 7192);
             write_be32(m, ram::hour_count, 30);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(walk("1", "").status, 0);  // a state the program wrote
        // Starts from the image the program has just saved and loads its state on top, so the
        // rebuilt state belongs to that image and the change is the only reason to refuse it. The
        // change must come after load_state, which would overwrite it.
        auto machine = machine_with_image(read_file(work / "walker.bin"));
        std::vector<u8> state = read_file(work / "walker.bin.state");
        load_state(*machine, state.data());
        c.change(*machine);
        state = state_file_bytes(*machine);
        if (!c.trailer) state.resize(state_length());
        write_file(work / "walker.bin.state", state);
        ProgramResult refused = inspect(with_rom({"walker.bin"}));
        // Status 2 means that a report was given but has problems; status 1 is for runs that end
        // in an error.
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out.find("the live counters"), std::string::npos) << refused.out;
        EXPECT_NE(refused.err.find("won't restore the save state"), std::string::npos) << refused.err;
        // The program now starts on the same files and has to turn the state down as well. When it
        // ends it saves a new state over the refused one, which is why the last inspection returns
        // 0.
        ProgramResult started = walk("0.5", "");
        EXPECT_NE(started.err.find("booting fresh"), std::string::npos) << started.err;
        EXPECT_EQ(inspect(with_rom({"walker.bin"})).status, 0) << "the state the program saved since";
    }
}

// A walker the program formats itself holds records it never wrote yet: none is damage.
TEST_F(InspectProgram, AWalkerTheProgramFormattedIsClean) {
    // No walker.bin has been written here, so the program has to format a new image itself.
    ASSERT_EQ(walk("1", "").status, 0);
    ProgramResult result = inspect(with_rom({"walker.bin"}));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("DAMAGED"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Problems: none"), std::string::npos) << result.out;
}

// A walker back from a walk on route 5 that found two of its items: the program names the
// route, its creatures, the pal and the items from the pack's library beside it. A copy of the
// program away from the pack reports the same ids without names.
TEST_F(InspectProgram, TheReportNamesWhatThePackHolds) {
    const PackRoute* route = built_pack().library.route(5);
    ASSERT_NE(route, nullptr);
    // The walk's writes go in first and the found items after them, so the walk can't cover the
    // finds.
    std::vector<u8> image = image_after_walk(demo_walker_image(), 5, 7);
    for (u32 slot = 0; slot < 2; ++slot) {  // found slots at 0xCEBC, four bytes each
        // Ids are stored high byte first: 0x0112 becomes 01 12. The other two bytes of each slot
        // stay as they were, and the second slot begins at 0xCEC0.
        image[0xCEBC + 4 * slot] = static_cast<u8>(route->items[slot].id >> 8);
        image[0xCEBC + 4 * slot + 1] = static_cast<u8>(route->items[slot].id);
    }
    write_file(work / "walker.bin", image);
    ProgramResult result = inspect(with_rom({"walker.bin", "--json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["names_from"], build_path("pack/library.txt"));
    EXPECT_EQ(json["route"]["name"], route->name);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(json["route"]["creatures"][k]["name"], built_pack().library.creature(route->creatures[k].id)->name);
    EXPECT_EQ(json["companion"]["pal"], 7);
    ASSERT_EQ(json["found_items"].size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(json["found_items"][k]["name"], built_pack().library.item(route->items[k].id)->name);

    // The copy runs from the work folder, where no pack lies beside it, so it has no library to
    // take names from. The names become null, while the label is the same in both reports and so
    // doesn't depend on the library.
    std::filesystem::copy_file(inspector_path(), work / "stepwalker-inspect");
    ProgramRun away;
    away.executable = work / "stepwalker-inspect";
    away.arguments = with_rom({"walker.bin", "--json"});
    away.working_directory = work.path();
    nlohmann::json bare = nlohmann::json::parse(run_program(away).out);
    EXPECT_TRUE(bare["names_from"].is_null());
    EXPECT_TRUE(bare["route"]["name"].is_null());
    EXPECT_EQ(bare["route"]["label"], json["route"]["label"]);
}

TEST_F(InspectProgram, TheInstalledRomIsFoundWithoutBeingToldWhere) {
    write_file(work / "walker.bin", demo_walker_image());
    ASSERT_EQ(walk("0.5", "").status, 0);  // installs our ROM in the data folder
    // No --rom is given, so the verdict can only be reached with the ROM that the walk before put
    // in the shared data folder.
    ProgramResult result = inspect({"walker.bin", "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["formatting"]["verdict"], "ours");
}

TEST_F(InspectProgram, DamagedAndForeignFilesGiveTheReportAndStatusTwo) {
    std::vector<u8> damaged = demo_walker_image();
    // Only the primary copy is hit. The secondary still holds the record, so the report can go on
    // with it and counts one damaged copy.
    damaged[0x0156 + 3] ^= 0xFF;  // the status block's primary copy
    write_file(work / "damaged.bin", damaged);
    std::vector<u8> foreign = demo_walker_image();
    // Changes an identity byte and leaves the records alone, so the complaint is about the
    // formatting and not about damage.
    foreign[0] ^= 0xFF;
    write_file(work / "foreign.bin", foreign);
    std::vector<u8> truncated = demo_walker_image();
    truncated.resize(30000);
    write_file(work / "short.bin", truncated);
    struct Case {
        const char* file;
        const char* in_report;
        const char* in_error;
    } cases[] = {
        {"damaged.bin", "primary DAMAGED: the secondary is used", "1 damaged record copies"},
        {"foreign.bin", "NOT formatted for this ROM", "not formatted for this ROM"},
        {"short.bin", "30000 bytes (short", "only 30000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ProgramResult result = inspect(with_rom({c.file}));
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.out.find(c.in_report), std::string::npos) << result.out;
        // The full report goes to standard output even for these files; the error stream gets a
        // single line that sums up the trouble.
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.in_error), std::string::npos) << result.err;
    }
}

// These runs can't do what was asked, so they end with status 1, unlike a walker with problems,
// which gets its report and status 2. The ROM row uses a file of 100 bytes where 49152 are needed.
TEST_F(InspectProgram, BadArgumentsAndUnreadableFilesGiveOneLineAndStatusOne) {
    write_file(work / "walker.bin", demo_walker_image());
    write_file(work / "not-a-rom.bin", std::vector<u8>(100, 0));
    struct Case {
        std::vector<std::string> arguments;
        const char* in_error;
    } cases[] = {
        {{}, "no walker file given"},
        {{"walker.bin", "--colour"}, "unknown option --colour"},
        {{"walker.bin", "--pictures"}, "--pictures needs a value"},
        {{"walker.bin", "other.bin"}, "one walker file at a time"},
        {{"missing.bin"}, "can't read missing.bin"},
        {{"."}, "is a folder"},
        {{"--rom", "not-a-rom.bin", "walker.bin"}, "not-a-rom.bin isn't 49152 bytes"},
        {{"walker.bin", "--pictures", "walker.bin"}, "won't write the pictures over walker.bin"},
        {{"walker.bin", "--pictures", "no/such/folder/p.png"}, "can't write no/such/folder/p.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_error);
        ProgramResult result = inspect(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find(c.in_error), std::string::npos) << result.err;
    }
    // One of the rows names walker.bin as the target for the pictures, so the image is compared
    // once more after all of them.
    EXPECT_EQ(read_file(work / "walker.bin"), demo_walker_image());

    ProgramResult help = inspect({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the usage line.
    EXPECT_EQ(help.out.rfind("usage: stepwalker-inspect FILE.bin", 0), 0u) << help.out;
}

// The pictures never go over a file the inspector reads (by any name), nor over any existing
// file that isn't a PNG; an older PNG of pictures is replaced.
TEST_F(InspectProgram, PicturesGoOnlyWhereNothingIsLost) {
    const std::vector<u8> walker = demo_walker_image();
    write_file(work / "walker.bin", walker);
    // Holds the same bytes as the walker file but is never read by the inspector. It is refused
    // only because it exists and isn't a PNG.
    write_file(work / "walker.bin.bak", walker);
    copy_open_rom(work / "myrom.bin");
    std::filesystem::create_directories(data / "stepwalker");
    // Puts a ROM where the inspector looks when no --rom is given, which makes this path one of
    // the files it reads.
    copy_open_rom(data / "stepwalker/PWROM.bin");
    write_file(work / "notes.txt", {'h', 'i', '\n'});
    // The link's name looks like a picture but leads to the walker file, so comparing names
    // wouldn't be enough to protect it. Its relative target resolves in the link's own folder.
    ASSERT_EQ(symlink("walker.bin", (work / "link.png").c_str()), 0);
    struct Case {
        std::vector<std::string> arguments;
        // Names a file in the work folder whose bytes must be the same before and after the run.
        // Rows that name none skip that comparison.
        const char* kept;
        const char* in_error;
    } cases[] = {
        {{"walker.bin", "--rom", "myrom.bin", "--pictures", "myrom.bin"}, "myrom.bin", "reads it"},
        {{"walker.bin", "--pictures", data / "stepwalker/PWROM.bin"}, "", "reads it"},
        {{"walker.bin", "--pictures", "./walker.bin"}, "walker.bin", "reads it"},
        {{"walker.bin", "--pictures", "link.png"}, "walker.bin", "reads it"},
        {{"walker.bin", "--pictures", "walker.bin.state"}, "", "reads it"},
        {{"walker.bin", "--pictures", build_path("pack/library.txt")}, "", "reads it"},
        {{"walker.bin", "--pictures", "walker.bin.bak"}, "walker.bin.bak", "isn't a PNG"},
        {{"walker.bin", "--pictures", "notes.txt"}, "notes.txt", "isn't a PNG"},
        {{"walker.bin", "--pictures", "."}, "", "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<u8> before = *c.kept ? read_file(work / c.kept) : std::vector<u8>{};
        ProgramResult result = inspect(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "") << "refused before any report";
        EXPECT_EQ(count_lines(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("won't write the pictures over"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.in_error), std::string::npos) << result.err;
        if (*c.kept) {
            EXPECT_EQ(read_file(work / c.kept), before);
        }
    }
    // No state file was ever there, yet its path is refused as a target because the inspector
    // would read it. This makes sure that the refused run didn't create it.
    EXPECT_FALSE(file_exists(work / "walker.bin.state"));
    EXPECT_EQ(read_file(data / "stepwalker/PWROM.bin").size(), 49152u);

    ASSERT_EQ(inspect(with_rom({"walker.bin", "--pictures", "again.png"})).status, 0);
    std::vector<u8> png = read_file(work / "again.png");
    EXPECT_EQ(inspect(with_rom({"walker.bin", "--pictures", "again.png"})).status, 0) << "an older PNG is replaced";
    // The same walker gives the same bytes again, so replacing the older PNG leaves the content
    // unchanged.
    EXPECT_EQ(read_file(work / "again.png"), png);
}

TEST_F(InspectProgram, PicturesAreALabelledPngOfTheWalkersPictures) {
    write_file(work / "walker.bin", demo_walker_image());
    ProgramResult result = inspect(with_rom({"walker.bin", "--pictures", "pictures.png"}));
    ASSERT_EQ(result.status, 0) << result.err;

    png_image image;
    // libpng's simplified interface needs a zeroed structure with the version set before reading
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (work / "pictures.png").c_str()));
    // The format is set between the two read calls: libpng converts to it, and PNG_IMAGE_SIZE
    // depends on it. With RGB each pixel takes three bytes and rows follow each other without
    // padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<u8> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(image.width, 1000u);
    EXPECT_GT(image.height, 400u) << "owner, route, companion, creatures and ten items";
    // The labels are drawn large enough to read at 1×: the first heading's ink spans at least
    // 12 rows (the font's 7 rows, doubled).
    const u8 heading_ink[3] = {0x80, 0x20, 0x20};
    // Stays at -1 when no heading pixel is found. The span then comes to -1 + 1 + 1 = 1, which is
    // below 12, so the check fails as it should.
    int first_row = -1, last_row = -1;
    // Looks only at the top left corner, where the first heading stands. A pixel starts at (y *
    // width + x) * 3, so row 1, column 2 of a sheet 1000 wide is at byte 3006.
    for (u32 y = 0; y < 60; ++y)
        for (u32 x = 0; x < 300; ++x)
            if (std::memcmp(&pixels[(y * image.width + x) * 3], heading_ink, 3) == 0) {
                // Rows are visited from top to bottom, so the first hit fixes first_row and the
                // latest hit is the lowest row so far. Rows 20 to 33 would give a span of 14.
                if (first_row < 0) first_row = static_cast<int>(y);
                last_row = static_cast<int>(y);
            }
    EXPECT_GE(last_row - first_row + 1, 12) << "heading rows " << first_row << "-" << last_row;
    // Every one of the four display levels shows up (the pictures are drawn, not left blank).
    const u8 levels[4][3] = {{0xDC, 0xE4, 0xCC}, {0xA4, 0xB0, 0x94}, {0x5C, 0x68, 0x54}, {0x1C, 0x24, 0x1C}};
    for (const auto& level : levels) {
        // Compares whole pixels in steps of three bytes and stops at the first match, so each
        // level needs to occur only once anywhere on the sheet.
        bool seen = false;
        for (std::size_t i = 0; i + 2 < pixels.size() && !seen; i += 3)
            seen = std::memcmp(&pixels[i], level, 3) == 0;
        // The cast prints the level's first byte as a number; a u8 would come out as a character.
        EXPECT_TRUE(seen) << int(level[0]);
    }
}

}  // namespace
