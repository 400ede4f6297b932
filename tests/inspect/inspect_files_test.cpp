// Reading walker files and their save states from disk: sizes, states this version reads or
// not, and garbled images that must give a report and never a crash.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_data.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/timing/time_base.h"
#include "frontend/state_check.h"
#include "host/eeprom_file.h"
#include "host/save_state.h"
#include "inspect_fixture.h"
#include "program_run.h"
#include "tools/inspect/image_view.h"
#include "tools/inspect/inspect_options.h"
#include "tools/inspect/picture_sheet.h"
#include "tools/inspect/report_json.h"
#include "tools/inspect/report_text.h"
#include "tools/inspect/report_words.h"

namespace {

// Reads the image, together with any state file beside it, and decodes both against the open ROM's
// signature. The check on the read is non-fatal: when it fails, the error text is printed and the
// inspection still runs on whatever files holds. A path that is meant to fail therefore has to go
// to read_walker_files directly, as the next test but one does.
WalkerReport inspect_file(const std::string& path) {
    WalkerFiles files;
    std::string error;
    EXPECT_TRUE(read_walker_files(path, files, error)) << error;
    return inspect_walker(files, open_rom_signature());
}

TEST(InspectFiles, SizesAsTheWalkerLoadsThem) {
    TemporaryFolder folder;
    std::vector<u8> demo = demo_walker_image();
    // One file size and what the report must say of it. Only a file of exactly EEPROM_SIZE bytes
    // is free of problems; one byte fewer or one byte more already counts as one.
    struct Case {
        std::size_t size;
        Formatting verdict;
        std::size_t bytes_read;
        bool problem;
    } cases[] = {
        {0, Formatting::blank, 0, true},     // empty: the walker would start blank from it
        {100, Formatting::ours, 100, true},  // identity bytes fine, the records past 100 erased
        {EEPROM_SIZE - 1, Formatting::ours, EEPROM_SIZE - 1, true},
        {EEPROM_SIZE, Formatting::ours, EEPROM_SIZE, false},
        {EEPROM_SIZE + 1, Formatting::ours, EEPROM_SIZE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The demo image has no more than EEPROM_SIZE bytes, so the copy stops there. The resize
        // then changes only the oversized case, which gets a single zero byte at its end.
        std::vector<u8> bytes(demo.begin(), demo.begin() + std::min<std::size_t>(c.size, EEPROM_SIZE));
        bytes.resize(c.size, 0);
        write_file(folder / "walker.bin", bytes);
        WalkerReport report = inspect_file(folder / "walker.bin");
        // What lies past EEPROM_SIZE isn't counted as read: the file that is one byte too long
        // reports EEPROM_SIZE here and is still flagged as a problem.
        EXPECT_EQ(report.file.bytes_read, c.bytes_read);
        EXPECT_EQ(report.has_problems(), c.problem);
        EXPECT_EQ(report.signature.verdict, c.verdict);
        // Past a short end every record reads 0xFF, as if never written: the short file is
        // the problem, not the records.
        if (c.size == 100) {
            EXPECT_EQ(report.damaged_copies(), 0);
            EXPECT_EQ(report.problems().size(), 1u);
        }
    }
}

TEST(InspectFiles, AMissingFileOrAFolderIsAnError) {
    TemporaryFolder folder;
    // The second path is the folder itself, which exists but can't be read as a file. Both errors
    // must contain the path, so that the user sees which name was wrong.
    for (const std::string& path : {folder / "none.bin", folder.path()}) {
        WalkerFiles files;
        std::string error;
        EXPECT_FALSE(read_walker_files(path, files, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

// A demo walker that ran: its counters live only in the save state until the hourly save.
struct SavedWalker : ::testing::Test {
    // Declared before path, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    TemporaryFolder folder;
    std::string path = folder / "walker.bin";
    std::unique_ptr<Machine> machine = machine_with_image(demo_walker_image());

    // Writes the counters to RAM after the cold boot, so that nothing the boot sets up replaces
    // them, and saves no status block afterwards. The state then holds the new numbers while the
    // EEPROM keeps the old ones. The values fit together at one watt for 20 steps on top of the
    // demo's 100: 4321 / 20 is 216, and 100 + 216 = 316.
    void SetUp() override {
        cold_boot(*machine);
        write_be32(*machine, ram::today_steps, 4321);
        write_be32(*machine, ram::lifetime_steps, 4321);
        write_be16(*machine, ram::watts, 316);
        write_file(path, image_of(*machine));
        // The state comes from the same machine as the image just written, so the two belong
        // together. Tests that need a mismatch overwrite one of the two files.
        save_walker_files(*machine, path);
    }
};

// Checks the choice between two sets of counters: current_counters returns the state's when the
// state was read, while report.saved stays with the EEPROM's. A state that is ahead of the EEPROM
// is normal and must not be listed as a problem.
TEST_F(SavedWalker, TheLiveCountersComeFromTheState) {
    WalkerReport report = inspect_file(path);
    ASSERT_EQ(report.live.status, LiveState::Status::read);
    EXPECT_EQ(report.live.today_steps, 4321u);
    EXPECT_EQ(current_counters(report).lifetime_steps, 4321u);
    EXPECT_EQ(current_counters(report).watts, 316);
    EXPECT_EQ(report.saved.watts, 100) << "the EEPROM keeps what was saved last";
    EXPECT_TRUE(report.problems().empty());
    nlohmann::json json = nlohmann::json::parse(json_report(report));
    EXPECT_EQ(json["counters"]["source"], "state");
    EXPECT_EQ(json["counters"]["today_steps"], 4321);
    EXPECT_EQ(json["saved_counters"]["watts"], 100);
}

// Each variant differs from a good state in one point of its form: its length, its magic or its
// version byte. That gives the status unreadable, as opposed to refused, which is for a
// well-formed state whose contents the program turns down.
TEST_F(SavedWalker, AStateThisVersionDoesNotReadIsReportedAndLeftAside) {
    std::vector<u8> state = read_file(path + ".state");
    std::vector<u8> short_one(state.begin(), state.end() - 1);
    std::vector<u8> long_one = state;
    long_one.push_back(0);
    std::vector<u8> other_magic = state;
    other_magic[0] = 'X';
    std::vector<u8> version_two = state;
    // Byte 3, right after the three magic bytes, holds the version, which is 1 in a state that can
    // be read.
    version_two[3] = 2;
    for (const std::vector<u8>* bad : {&short_one, &long_one, &other_magic, &version_two}) {
        write_file(path + ".state", *bad);
        WalkerReport report = inspect_file(path);
        EXPECT_EQ(report.live.status, LiveState::Status::unreadable);
        // 100 is the EEPROM's value. The state's 316 would show up here if any of it had been
        // used.
        EXPECT_EQ(current_counters(report).watts, 100);
        EXPECT_TRUE(report.has_problems());
    }
}

// What the program would do with the state at its next start decides whether the report calls
// its counters live: a state the program refuses is reported, as a problem, and left aside.
TEST_F(SavedWalker, AStateTheProgramRefusesIsReportedAndLeftAside) {
    const std::vector<u8> image = image_of(*machine);
    const std::vector<u8> state = read_file(path + ".state");
    std::vector<u8> far_future, other_walkers;
    {
        // Only next_quarter changes, and it is put back once the bytes are taken, so this state
        // differs from the good one in a single field. Three days are 259200 seconds, far beyond
        // any wait for a quarter-second event.
        const u64 next_quarter = machine->next_quarter;
        machine->next_quarter = machine->now + 3 * 86400 * TICKS_PER_SECOND;
        far_future = state_file_bytes(*machine);
        machine->next_quarter = next_quarter;
        std::vector<u8> other = image;
        other[0x0083 + 4] = 'Z';  // another owner's walker
        auto elsewhere = machine_with_image(other);
        cold_boot(*elsewhere);
        // These numbers agree with each other, 100 + 7192 / 20 = 459, so the state isn't at odds
        // with itself. What gives it away is the comparison with the other walker's image.
        write_be32(*elsewhere, ram::lifetime_steps, 7192);  // a walker with days of walking behind it
        write_be32(*elsewhere, ram::hour_count, 30);
        write_be16(*elsewhere, ram::watts, 459);
        other_walkers = state_file_bytes(*elsewhere);
    }
    // Cuts a state down to its core of state_length() bytes; the argument must be at least that
    // long. The same foreign state is refused for different reasons with and without its trailer,
    // so the table below holds both forms.
    auto without_trailer = [](const std::vector<u8>& full) {
        return std::vector<u8>(full.begin(), full.begin() + static_cast<long>(state_length()));
    };
    const std::vector<u8> trailerless = without_trailer(state), other_trailerless = without_trailer(other_walkers);
    std::vector<u8> foreign = image;
    // Inverting the first identity byte makes the image count as not formatted for the ROM. The
    // state used beside it is this walker's own, so the refusal is due to the image alone.
    foreign[0] ^= 0xFF;
    // The two byte vectors are references, so the vectors they name must outlive the table.
    struct Case {
        const char* name;
        const std::vector<u8>& eeprom;
        const std::vector<u8>& state;
        const char* reason_part;
    } cases[] = {
        {"events three days ahead", image, far_future, "next quarter second is out of range"},
        {"another walker's state", image, other_walkers, "doesn't belong to this EEPROM image"},
        {"another walker's state without its trailer", image, other_trailerless, "doesn't match this walker's records"},
        {"beside an image not formatted for the ROM", foreign, trailerless, "doesn't belong to this EEPROM image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.eeprom);
        write_file(path + ".state", c.state);
        auto program = machine_with_image(c.eeprom);
        // Asks the program's own check first, with the same bytes and ROM window. If the program
        // came to accept one of these states, the case would no longer test a refusal, and the
        // assertion ends the whole test, not just this round.
        ASSERT_NE(check_state(c.state.data(), c.state.size(), program->eeprom, program->rom_window).verdict,
                  StateVerdict::usable)
            << "the program restores this state";
        WalkerReport report = inspect_file(path);
        EXPECT_EQ(report.live.status, LiveState::Status::refused);
        EXPECT_NE(report.live.reason.find(c.reason_part), std::string::npos) << report.live.reason;
        EXPECT_EQ(current_counters(report).watts, report.saved.watts) << "the EEPROM's counters";
        std::string text = text_report(report);
        // The words that go with live counters must be absent from the text, since a reader would
        // otherwise take the EEPROM's older numbers for current ones.
        EXPECT_EQ(text.find("the live counters"), std::string::npos) << text;
        EXPECT_EQ(text.find("Counters (live"), std::string::npos) << text;
        EXPECT_EQ(text.find("Problems: none"), std::string::npos) << text;
        EXPECT_NE(joined(report.problems(), ";").find("won't restore the save state"), std::string::npos);
        nlohmann::json json = nlohmann::json::parse(json_report(report));
        EXPECT_EQ(json["state"]["status"], "refused");
        EXPECT_EQ(json["counters"]["source"], "eeprom");
    }
}

// The walker wraps a journal position outside its ring (a flipped bit, a peer's write) and
// writes on at the position modulo 23: the report orders the entries as the walker does and
// mentions the byte, but the walker isn't at fault.
TEST_F(SavedWalker, AJournalPositionOutsideTheRingIsWrappedAsTheWalkerWrapsIt) {
    // Without the state file the report rests on the image alone, so the journal position it shows
    // must have come from the saved status block.
    std::remove((path + ".state").c_str());
    // Sets the position by hand each round, which puts entries with 100, 101 and 102 steps at 15,
    // 16 and 17. The route block is loaded into the scratch area again every time, so an append
    // doesn't depend on what the last one left there.
    for (int k = 0; k < 3; ++k) {
        eeprom_to_ram(*machine, walk_data::route_block, ram::image_scratch, walk_data::route_block_length);
        device_write(*machine, ram::journal_next, static_cast<u8>(15 + k));
        write_be32(*machine, ram::today_steps, static_cast<u32>(100 + k));
        journal_append(*machine, ram::image_scratch, 0xF9AE, 11, 0, 0, 0);
    }
    device_write(*machine, ram::journal_next, 200);  // 200 = 8 × 23 + 16: entry 16 is written next
    // Carries the position 200 from RAM to the EEPROM. It has to come before image_of, or the file
    // would hold an older position.
    save_status_block(*machine);
    write_file(path, image_of(*machine));
    WalkerReport report = inspect_file(path);
    ASSERT_TRUE(report.journal_position_out_of_range.has_value());
    EXPECT_EQ(*report.journal_position_out_of_range, 200);
    ASSERT_EQ(report.journal.size(), 3u);
    // Reading starts at entry 16 and goes round the ring: 16 and 17 are filled, 18 to 22 and 0 to
    // 14 are empty, and 15 comes last although it was appended first.
    EXPECT_EQ(report.journal[0].index, 16) << "oldest first from the entry written next";
    EXPECT_EQ(report.journal[1].index, 17);
    EXPECT_EQ(report.journal[2].index, 15);
    EXPECT_FALSE(report.has_problems()) << joined(report.problems(), "; ");
    EXPECT_NE(text_report(report).find("the walker writes the next entry at 16"), std::string::npos);
}

// ---- garbled images: every one gives a report, its JSON parses and its pictures are drawn ----

std::vector<std::vector<u8>> garbled_images() {
    // Collects 17 images of EEPROM_SIZE bytes: four of noise, three with a single fill byte, six
    // with one scrambled area and four with scattered changes.
    std::vector<std::vector<u8>> images;
    // The fixed seed gives the same images on every run, so an index printed by a failing test can
    // be looked up again. An extra draw early on changes every random image after it.
    std::mt19937 random(20261216);
    auto byte = [&random] { return static_cast<u8>(random() & 0xFF); };
    for (int i = 0; i < 4; ++i) {  // noise
        std::vector<u8> image(EEPROM_SIZE);
        for (u8& b : image) b = byte();
        images.push_back(image);
    }
    for (u8 fill : {0x00, 0xA5, 0x7F}) images.push_back(std::vector<u8>(EEPROM_SIZE, fill));
    const std::vector<u8> demo = demo_walker_image();
    // The demo walker with one area scrambled: records, route, holdings, journal, partners.
    const std::pair<u32, u32> areas[] = {{0x0000, 0x0280}, {0x8F00, 190},  {0xB800, 0x6C8},
                                         {0xCE80, 0xD4C},  {0xDE24, 5480}, {0xF400, 0xC00}};
    for (const auto& [first, length] : areas) {
        std::vector<u8> image = demo;
        // The write isn't bounds-checked, so each area must end within the image; the last one
        // ends at 0x10000.
        for (u32 i = 0; i < length; ++i) image[first + i] = byte();
        images.push_back(image);
    }
    for (int i = 0; i < 4; ++i) {  // the demo walker with bytes flipped everywhere
        std::vector<u8> image = demo;
        // Positions can repeat and a drawn byte can equal the old one, so at most 2000 bytes
        // change.
        for (int k = 0; k < 2000; ++k) image[random() % EEPROM_SIZE] = byte();
        images.push_back(image);
    }
    return images;
}

TEST(InspectGarbled, EveryImageGivesAReportAndNeverACrash) {
    TemporaryFolder folder;
    std::vector<std::vector<u8>> images = garbled_images();
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        WalkerReport report = inspect_image(images[i]);
        EXPECT_FALSE(text_report(report).empty());
        nlohmann::json json = nlohmann::json::parse(json_report(report));  // throws on broken JSON
        EXPECT_TRUE(json.contains("problems"));
        // The limits hold whatever counts and positions the noise contains: 23 entries fill the
        // journal ring, and no more than ten partners are listed.
        EXPECT_LE(report.journal.size(), 23u);
        EXPECT_LE(report.partners.size(), 10u);
        std::string error;
        // The view points into images[i], which stays alive for the whole loop. Each round writes
        // over the PNG of the round before.
        EXPECT_TRUE(write_picture_sheet(ImageView(images[i].data()), report, folder / "pictures.png", error)) << error;
    }
}

TEST(InspectGarbled, AGarbledSaveStateIsRefusedAsTheProgramRefusesIt) {
    TemporaryFolder folder;
    std::string path = folder / "walker.bin";
    const std::vector<u8> image = demo_walker_image();
    write_file(path, image);
    std::mt19937 random(7);
    std::vector<u8> state(state_length());
    for (int round = 0; round < 8; ++round) {
        for (u8& b : state) b = static_cast<u8>(random());
        // The header is put back after the noise, and the length is already state_length(). The
        // state therefore passes as well-formed and ends up refused for its contents; with a
        // random header it would be unreadable instead.
        state[0] = 'P', state[1] = 'W', state[2] = 'S', state[3] = 1;
        write_file(path + ".state", state);
        // The temporary signature lives until the end of the full expression, so the window
        // pointer stays valid during the call.
        ASSERT_NE(check_state(state.data(), state.size(), image.data(), open_rom_signature().window.data()).verdict,
                  StateVerdict::usable);
        WalkerReport report = inspect_file(path);
        EXPECT_EQ(report.live.status, LiveState::Status::refused);
        EXPECT_EQ(nlohmann::json::parse(json_report(report))["counters"]["source"], "eeprom");
        EXPECT_FALSE(text_report(report).empty());
    }
}

// ---- the command line ----

TEST(InspectOptions, ArgumentsTheProgramTakesOrRefuses) {
    // The arguments are those after the program name. The row with -h before --bogus is accepted,
    // so an unknown option that follows a request for help does no harm.
    struct Case {
        std::vector<const char*> arguments;
        bool accepted;
        const char* error_part;
    } cases[] = {
        {{"w.bin"}, true, ""},
        {{"--json", "w.bin", "--pictures", "p.png", "--rom", "r.bin"}, true, ""},
        {{"--help"}, true, ""},
        {{"w.bin", "-h", "--bogus"}, true, ""},
        {{}, false, "no walker file"},
        {{"--json"}, false, "no walker file"},
        {{"w.bin", "--pictures"}, false, "--pictures needs a value"},
        {{"w.bin", "--rom", ""}, false, "--rom needs a value"},
        {{"w.bin", "--colour"}, false, "unknown option --colour"},
        {{"a.bin", "b.bin"}, false, "one walker file at a time"},
        {{""}, false, "empty"},
    };
    for (const Case& c : cases) {
        // The first element stands for the program name, as in a real argv; the row's arguments
        // follow it.
        std::vector<const char*> argv = {"stepwalker-inspect"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        InspectOptions options;
        std::string error;
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        EXPECT_EQ(parse_inspect_options(static_cast<int>(argv.size()), argv.data(), options, error), c.accepted);
        EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
}

}  // namespace
