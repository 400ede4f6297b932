// stepwalker-peer as a user runs it: its command line, an unreachable walker, and a blank
// walker (the real program, headless with --ir on 127.0.0.1) registered, sent a walk, read back
// and given a gift, with the inspector's view of the saved file to agree.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ir_test_socket.h"
#include "firmware/state/screen_states.h"
#include "peer/peer_session.h"
#include "peer/udp_transport.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

std::string peer_path() { return build_path("stepwalker-peer"); }

// Runs the peer to its end in the test's own folder and hands back its status and both output
// streams.
ProgramResult run_peer(const std::vector<std::string>& arguments, const TemporaryFolder& work) {
    ProgramRun run;
    run.executable = peer_path();
    run.arguments = arguments;
    run.working_directory = work.path();
    return run_program(run);
}

// Counts newline characters, so a last line without one is not counted: "error\n" gives 1 and
// "error" gives 0. A check for 1 therefore also demands that the message ends its line.
int line_count(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// `name` becomes the end of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores. `says` is a piece of the expected message, not the whole of it.
struct BadArguments {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
};

class PeerCommandLine : public ::testing::TestWithParam<BadArguments> {};

// A refusal is status 1, one finished line on the error stream and nothing on standard output, so
// a script reading the output never takes a complaint for a result.
TEST_P(PeerCommandLine, RefusesWithOneLine) {
    TemporaryFolder work;
    ProgramResult result = run_peer(GetParam().arguments, work);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(line_count(result.err), 1) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// The number rows try the first value past the range: 4 for 0–3, 8 for 0–7, 128 for 0–127. The
// owner row has 17 letters. The last row puts a sound `read` before an incomplete `gift item`: the
// complaint must be about the gift, although no walker is there for the read to reach.
INSTANTIATE_TEST_SUITE_P(
    Table, PeerCommandLine,
    ::testing::Values(BadArguments{"nothing", {}, "no command"},
                      BadArguments{"unknown_option", {"--loud", "read"}, "unknown option --loud"},
                      BadArguments{"unknown_command", {"dance"}, "unknown command 'dance'"},
                      BadArguments{"listen_not_a_port", {"--listen", "70000", "read"}, "--listen"},
                      BadArguments{"listen_missing", {"read", "--listen"}, "--listen needs a value"},
                      BadArguments{"walker_without_port", {"--walker", "localhost", "read"}, "HOST:PORT"},
                      BadArguments{"walker_port_zero", {"--walker", "127.0.0.1:0", "read"}, "HOST:PORT"},
                      BadArguments{"timeout_zero", {"--timeout", "0", "read"}, "--timeout"},
                      BadArguments{"timeout_words", {"--timeout", "soon", "read"}, "--timeout"},
                      BadArguments{"owner_too_long", {"register", "--owner", "ABCDEFGHIJKLMNOPQ"}, "--owner"},
                      BadArguments{"owner_empty", {"register", "--owner", ""}, "--owner"},
                      BadArguments{"register_unknown_option", {"register", "--name", "X"}, "register: unknown option"},
                      BadArguments{"route_not_in_pack", {"send-walk", "--route", "99"}, "no route '99'"},
                      BadArguments{"route_name_not_in_pack", {"send-walk", "--route", "Moon Base"}, "no route 'Moon Base'"},
                      BadArguments{"pal_not_in_pack", {"send-walk", "--pal", "Nobody"}, "no pal 'Nobody'"},
                      BadArguments{"companion_not_in_pack", {"send-walk", "--companion", "0"}, "no pal '0'"},
                      BadArguments{"route_missing", {"send-walk", "--route"}, "--route needs a value"},
                      BadArguments{"factory_without_yes", {"factory-test"}, "Add --yes to run it."},
                      BadArguments{"gift_without_kind", {"gift"}, "item N"},
                      BadArguments{"gift_unknown_kind", {"gift", "hat", "1"}, "not 'hat'"},
                      BadArguments{"gift_item_too_big", {"gift", "item", "4"}, "0–3"},
                      BadArguments{"gift_special_too_big", {"gift", "special", "8"}, "0–7"},
                      BadArguments{"event_missing", {"event"}, "0–127"},
                      BadArguments{"event_too_big", {"event", "128"}, "0–127"},
                      BadArguments{"factory_mode_too_big", {"factory-test", "--yes", "--mode", "256"}, "--mode"},
                      BadArguments{"limits_short", {"motion-test", "0102"}, "16 hexadecimal"},
                      BadArguments{"limits_not_hex", {"motion-test", "01020304050607GG"}, "16 hexadecimal"},
                      BadArguments{"second_command_bad", {"read", "gift", "item"}, "gift item"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help that was asked for is a success: status 0 and the text on standard output, where refusals
// use status 1 and the error stream. "gift item" and "gift special" must each appear as one
// phrase.
TEST(PeerProgram, HelpNamesEveryCommand) {
    TemporaryFolder work;
    ProgramResult result = run_peer({"--help"}, work);
    EXPECT_EQ(result.status, 0);
    for (const char* word : {"--listen", "--walker", "--timeout", "--json", "register", "--owner", "routes", "send-walk",
                             "--route", "--pal", "--companion", "read", "return-walk", "gift item", "gift special", "event",
                             "sync-clock", "factory-test", "--yes", "--mode", "motion-test"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

// The peer program talking to a walker of the test's own on `walker_port`, reading once.
ProgramRun peer_reading_from(int walker_port, int peer_port, int timeout_seconds, const TemporaryFolder& work) {
    // This only describes the run. The caller starts it in the background, because the test has to
    // play the walker while the peer is running.
    ProgramRun peer;
    peer.executable = peer_path();
    peer.arguments = {"--listen", std::to_string(peer_port), "--walker", "127.0.0.1:" + std::to_string(walker_port),
                      "--timeout", std::to_string(timeout_seconds), "read"};
    peer.working_directory = work.path();
    return peer;
}

// --timeout is wall time from the start of the wait, however busy the walker keeps the peer:
// here it advertises ten times a second and never answers the request.
TEST(PeerProgram, TheTimeoutHoldsAgainstAWalkerThatOnlyAdvertises) {
    TemporaryFolder work;
    TestSocket walker;
    int peer_port = free_port();
    ProgramRun peer = peer_reading_from(walker.port, peer_port, 2, work);
    // Taken before the program starts, so the measured time includes its start-up as well as the 2
    // s wait.
    const auto started = std::chrono::steady_clock::now();
    int program = start_program(peer, work / "out.txt", work / "err.txt");
    // Atomic because the advertiser thread reads it while the test's thread sets it.
    std::atomic<bool> done{false};
    std::thread advertiser([&] {
        while (!done) {
            // The single byte is a walker's advertisement. One sent before the peer has opened its
            // port is simply lost, and the next follows 100 ms later. The socket is never read, so
            // the peer's requests stay unanswered.
            walker.send_to(peer_port, {0x56});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // This must not be an ASSERT: leaving the test here would destroy a thread that was not
    // joined, which ends the whole test program.
    EXPECT_EQ(wait_for_program(program), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    done = true;
    advertiser.join();
    // The 6 s beyond the timeout allow for a slow start. A wait that began anew with each
    // advertisement would not end at all, since they keep coming until the program has exited.
    EXPECT_LT(seconds, 8.0) << "a 2 s timeout";
    EXPECT_NE(read_text_file(work / "err.txt").find("within 2 s"), std::string::npos) << read_text_file(work / "err.txt");
}

// Neither --walker nor a walker is given: the listing comes from the library alone. The JSON
// arrays count from 0 while the text numbers routes from 1, so `routes[0]` is the entry shown as
// 1, Meadow Lane.
TEST(PeerProgram, RoutesListsTheLibraryWithoutAWalker) {
    TemporaryFolder work;
    ProgramResult text = run_peer({"routes"}, work);
    EXPECT_EQ(text.status, 0) << text.err;
    for (const char* words : {"1  Meadow Lane", "8  Cloudtop Heights", "meets Glowmoth 0x0121", "Pals (", "1  Pipkin 0x0110"})
        EXPECT_NE(text.out.find(words), std::string::npos) << words << "\n" << text.out;
    ProgramResult json = run_peer({"--json", "routes"}, work);
    // With exceptions turned off, malformed output gives a discarded value, and the check below
    // can then fail with the output printed.
    nlohmann::json listing = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(listing.is_discarded()) << json.out;
    EXPECT_GE(listing["routes"].size(), 8u);
    EXPECT_GE(listing["pals"].size(), 8u);
    EXPECT_EQ(listing["routes"][4]["name"], "Cinder Ridge");
    EXPECT_EQ(listing["routes"][0]["items"][0]["name"], "Star Candy");
}

// Nothing listens on the walker's port, so the wait runs its full second. The message has to
// repeat the address and the seconds given, which is why both are built into the expected text.
TEST(PeerProgram, AnUnreachableWalkerTimesOutWithTheMessage) {
    TemporaryFolder work;
    std::string walker = "127.0.0.1:" + std::to_string(free_port());
    // Port 0 lets the system choose a free port to listen on, so this run cannot collide with
    // another.
    ProgramResult result = run_peer({"--listen", "0", "--walker", walker, "--timeout", "1", "read"}, work);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Waiting for the walker: choose Connect on it"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("no walker answered on " + walker + " within 1 s: is it running with --ir, and did you choose Connect?"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(PeerProgram, ABusyListenPortIsOneLine) {
    TemporaryFolder work;
    // The socket holds its port for as long as the object lives, so it must still be in scope
    // while the peer tries to open the same port.
    TestSocket taken;
    ProgramResult result = run_peer({"--listen", std::to_string(taken.port), "--timeout", "1", "read"}, work);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(line_count(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("can't listen on UDP port"), std::string::npos) << result.err;
}

// One JSON value per line, blank lines skipped. A line that does not parse stays in the list as a
// discarded value, so it still counts as an outcome and cannot go unnoticed.
std::vector<nlohmann::json> json_lines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

// Two programs run at once. The walker plays its script in the background while the peer works
// through four commands in a single run, each waiting for the walker to choose Connect where it
// needs a new connection. Afterwards the peer's report and the inspector's view of the saved file
// are compared.
TEST(PeerProgram, RegistersABlankWalkerSendsAWalkReadsItAndGivesAGift) {
    TemporaryFolder work, data;
    // The walker program runs with this folder as its working directory and finds its ROM there.
    // No walker.bin is put beside it, so it begins as a blank walker.
    copy_open_rom(work / "PWROM.bin");
    // Both ports are chosen before either program starts, because each is told its own port and
    // the other's on its command line.
    int walker_port = free_port();
    int peer_port = free_port();

    // The script runs in device time, which falls behind wall time on a busy machine: the peer
    // waits for each connection as long as the program could take to reach it.
    // Connect on the unregistered home at 1 s (registration) and 10 s (the walk); walking from
    // 12 s to 30 s; then the registered home's menu: Connect at 32 s (read) and 46 s (gift).
    ProgramRun walker;
    // A script entry is a time and the input held from then on, and an empty one lets go:
    // "1:E,1.2:" presses centre from 1 s to 1.2 s. Once registered, connecting takes two presses:
    // the one at 31 s opens the menu and the one at 32 s chooses Connect, and likewise at 45 s and
    // 46 s.
    walker.arguments = {"--headless", "56", "--script", "1:E,1.2:,10:E,10.2:,12:W,30:,31:E,31.2:,32:E,32.2:,45:E,45.2:,46:E,46.2:",
                        "--ir", link_text(walker_port, peer_port), "walker.bin"};
    walker.working_directory = work.path();
    walker.data_home = data.path();
    walker.time_limit_seconds = 600;
    int program = start_program(walker, work / "out.txt", work / "err.txt");

    ProgramRun peer;
    peer.executable = peer_path();
    peer.arguments = {"--listen", std::to_string(peer_port), "--walker", "127.0.0.1:" + std::to_string(walker_port),
                      "--timeout", "120", "--json", "register", "--owner", "JUNIPER", "send-walk", "read", "gift", "item", "1"};
    peer.working_directory = work.path();
    peer.time_limit_seconds = 600;
    // This returns when the peer has finished; the walker may still be running its script, so its
    // end is awaited next. Reading walker.bin before that could catch it half way through the run.
    ProgramResult peer_result = run_program(peer);
    EXPECT_EQ(wait_for_program(program), 0) << read_text_file(work / "err.txt");
    EXPECT_EQ(peer_result.status, 0) << peer_result.err;

    // The outcomes come in the order of the commands: 0 is register, 1 is send-walk, 2 is read and
    // 3 is the gift.
    std::vector<nlohmann::json> outcomes = json_lines(peer_result.out);
    ASSERT_EQ(outcomes.size(), 4u) << peer_result.out;
    // A missing "ok" counts as false, so an outcome without it fails too.
    for (const nlohmann::json& outcome : outcomes) EXPECT_EQ(outcome.value("ok", false), true) << outcome.dump();
    EXPECT_EQ(outcomes[0].value("owner", ""), "JUNIPER");
    const nlohmann::json& read = outcomes[2]["walker"];
    EXPECT_EQ(read["registered"], true);
    EXPECT_EQ(read["companion_walks"], true);
    EXPECT_EQ(read["owner"]["name"], "JUNIPER");
    // Kept for comparison with the saved file. The steps were made from 12 s to 30 s, before the
    // read connects at 32 s.
    u32 steps_read = read["counters"]["lifetime_steps"].get<u32>();
    EXPECT_GT(steps_read, 10u) << "18 s of walking";

    ProgramRun inspect;
    inspect.executable = build_path("stepwalker-inspect");
    inspect.arguments = {work / "walker.bin", "--json"};
    inspect.working_directory = work.path();
    ProgramResult inspected = run_program(inspect);
    nlohmann::json saved = nlohmann::json::parse(inspected.out, nullptr, false);
    ASSERT_FALSE(saved.is_discarded()) << inspected.out << inspected.err;
    EXPECT_EQ(inspected.status, 0) << "the registered walker holds every record whole: " << saved["problems"].dump();
    EXPECT_EQ(saved["registered"], true);
    EXPECT_EQ(saved["owner"]["name"], "JUNIPER");
    // The walker ran on after the read, so the saved count may be higher but never lower.
    EXPECT_GE(saved["counters"]["lifetime_steps"].get<u32>(), steps_read);
    // Item 1 shows as bit 1, 0x02. The mask leaves the other flags out of the comparison.
    EXPECT_EQ(saved["specials"]["event_flags"].get<int>() & 0x02, 0x02) << "gift item 1";
    EXPECT_EQ(saved["route"]["label"], read["route"]["label"]);
    EXPECT_FALSE(saved["journal"]["entries"].empty());
    // The gift came after the read, so equal sizes mean that it left no additional journal entry.
    EXPECT_EQ(saved["journal"]["entries"].size(), read["journal"]["entries"].size());
}

// ---- the clock set on a walker whose display is on ----

constexpr u16 SCREEN_STATE_AT = 4 + (0xF7B1 - 0xF780);  // in the save state: magic, version, RAM

// The demo walker in the work folder, headless with --ir towards the peer port.
int start_demo_walker(const TemporaryFolder& work, const TemporaryFolder& data, const std::string& seconds,
                      const std::string& script, int walker_port, int peer_port) {
    // The walker works on a copy, so the run cannot change the demo walker in the build folder,
    // which other tests start from. The caller must already have put the ROM into the work folder.
    write_file(work / "walker.bin", read_file(build_path("demo-walker.bin")));
    ProgramRun walker;
    walker.arguments = {"--headless", seconds, "--script", script, "--shot", "shot.pgm",
                        "--ir", link_text(walker_port, peer_port), "walker.bin"};
    walker.working_directory = work.path();
    walker.data_home = data.path();
    // This limit is wall time while the script runs in device time, so it is far longer than the 8
    // s or 30 s the callers ask for.
    walker.time_limit_seconds = 300;
    // Returns while the walker is still running. The caller has to wait for it to end before
    // reading the screenshot or the save state.
    return start_program(walker, work / "out.txt", work / "err.txt");
}

// The screenshot the demo walker's menu gives `seconds` into a run without a link that
// presses centre at 7 s (the menu's cursor blinks, so two instants give its two frames).
std::vector<u8> menu_shot(const std::string& seconds) {
    // It has folders of its own, so the reference run cannot overwrite the files of the run it is
    // compared with.
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    write_file(work / "walker.bin", read_file(build_path("demo-walker.bin")));
    ProgramRun walker;
    walker.arguments = {"--headless", seconds, "--script", "7:E,7.2:", "--shot", "menu.pgm", "walker.bin"};
    walker.working_directory = work.path();
    walker.data_home = data.path();
    run_program(walker);
    return read_file(work / "menu.pgm");
}

// A sync-clock while the walker's display is on: the connection ends on the home screen and
// the press at 7 s shows the menu a second later, as on a walker that never connected.
TEST(PeerProgram, AfterASyncClockTheNextPressShowsOnTheScreen) {
    // The walker starts first and runs by itself for 8 s of device time. The peer's sync-clock has
    // to be served by the Connect chosen at 2 s, leaving the walker back on its home screen before
    // the press at 7 s.
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    int walker_port = free_port(), peer_port = free_port();
    // Centre at 1 s opens the registered home's menu on Connect; centre at 2 s connects.
    int program = start_demo_walker(work, data, "8", "1:E,1.2:,2:E,2.2:,7:E,7.2:", walker_port, peer_port);
    ProgramRun peer;
    peer.executable = peer_path();
    peer.arguments = {"--listen", std::to_string(peer_port), "--walker", "127.0.0.1:" + std::to_string(walker_port),
                      "--timeout", "120", "sync-clock"};
    peer.working_directory = work.path();
    peer.time_limit_seconds = 300;
    // The peer is run to its end while the walker plays on. Its result is checked after the
    // walker's, so that no walker program is left running when the peer fails.
    ProgramResult synced = run_program(peer);
    ASSERT_EQ(wait_for_program(program), 0) << read_text_file(work / "err.txt");
    ASSERT_EQ(synced.status, 0) << synced.err;

    std::vector<u8> shot = read_file(work / "shot.pgm");
    std::vector<u8> state = read_file(work / "walker.bin.state");
    // The offset is 4 + 0x31 = 53, so the state must hold at least 54 bytes before that byte may
    // be read.
    ASSERT_GT(state.size(), SCREEN_STATE_AT);
    EXPECT_EQ(state[SCREEN_STATE_AT], screen::menu) << "the press was taken";
    // The state alone would pass even if the display had stayed as it was, so the picture is
    // checked separately. The runs of 8 s and 8.25 s give the two phases of the blinking cursor,
    // and either may match. The second reference run is made only when the first does not match.
    EXPECT_TRUE(shot == menu_shot("8") || shot == menu_shot("8.25")) << "the screen shows the menu";
}

// A walk start whose peer record carries a clock (as a peer sends it): the arrival runs to
// the home screen.
TEST(PeerProgram, AWalkStartWithAClockRunsTheArrivalHome) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    int walker_port = free_port();
    std::string error;
    UdpTransport peer_link;
    // Opened before the walker starts, because port 0 leaves the choice to the system and the
    // walker must be told the port that was chosen.
    ASSERT_TRUE(peer_link.open(0, "127.0.0.1", walker_port, error)) << error;
    int program = start_demo_walker(work, data, "30", "1:E,1.2:,2:E,2.2:", walker_port, peer_link.local_port());

    PeerSession peer(peer_link, {0x21, 0x43, 0x65, 0x87});
    // The wait is 120 s of wall time for a Connect chosen at 2 s of device time, since the walker
    // may run slowly on a busy machine.
    ASSERT_TRUE(peer.connect(120000).get()) << "the walker never advertised";
    std::vector<u8> record(104, 0);
    record[91] = 0xFF;                                     // the day start stays
    // This is 3,490,200 seconds: 40 whole days (3,456,000) and 34,200 for the time of day.
    const u32 clock = 86400 * 40 + 9 * 3600 + 30 * 60;  // 09:30
    // The highest byte goes first, so bytes 96–99 become 00 35 41 98.
    for (int i = 0; i < 4; ++i) record[96 + i] = static_cast<u8>(clock >> (24 - 8 * i));
    // The record goes before the walk start, so the walker already holds the clock when the
    // arrival begins. Each `get` waits for the step to finish before the next is sent.
    ASSERT_TRUE(peer.send_peer_record(0x52, record).get());
    ASSERT_TRUE(peer.start_walk().get());
    // The session is over before the wait: the walker has until 30 s to play the arrival with no
    // peer taking part.
    peer.end();
    ASSERT_EQ(wait_for_program(program), 0) << read_text_file(work / "err.txt");

    std::vector<u8> state = read_file(work / "walker.bin.state");
    ASSERT_GT(state.size(), SCREEN_STATE_AT);
    EXPECT_EQ(state[SCREEN_STATE_AT], screen::home) << "the arrival ran its course";
}

}  // namespace

namespace {

// A walker of the test's own that answers the handshake and then only with a reply of the
// wrong kind, among bursts that are no packets at all.
TEST(PeerProgram, NonsenseAndAMismatchedReplyGiveOneLine) {
    TemporaryFolder work;
    TestSocket walker;
    int peer_port = free_port();
    ProgramRun peer = peer_reading_from(walker.port, peer_port, 30, work);
    int program = start_program(peer, work / "out.txt", work / "err.txt");

    // The walker's half of the connection id. The peer's half is not known in advance and has to
    // be read from its request.
    const ConnectionId walker_random{0x11, 0x22, 0x33, 0x44};
    const std::vector<std::vector<u8>> nonsense = {{0x00}, {0xFF, 0xFF, 0xFF}, std::vector<u8>(8, 0xAA), std::vector<u8>(300, 0x5C)};
    std::optional<PeerPacket> request;
    // The peer may not be listening yet, so the bursts and the advertisement are repeated until
    // something that decodes as a packet arrives. With up to 100 ms of waiting per try, 200 tries
    // take about 20 s, which stays within the peer's 30 s timeout.
    for (int tries = 0; tries < 200 && !request; ++tries) {
        for (const std::vector<u8>& burst : nonsense) walker.send_to(peer_port, burst);
        walker.send_to(peer_port, {0x56});  // the advertisement
        std::vector<u8> heard = walker.receive(100);
        if (!heard.empty()) request = decode_packet(heard);
    }
    ASSERT_TRUE(request) << "the peer never asked to connect";
    // Accepts the connection. The id field carries the walker's own half here, from which the peer
    // can work out the shared id.
    walker.send_to(peer_port, encode_packet(0xF8, 0x02, walker_random, {}));
    ConnectionId shared;
    // Both sides combine the two halves by exclusive or, so they reach the same id: a request byte
    // of 0x21 with the walker's 0x11 gives 0x30.
    for (std::size_t i = 0; i < 4; ++i) shared[i] = static_cast<u8>(request->conn_id[i] ^ walker_random[i]);
    // Waiting for the peer's next packet keeps the false reply from arriving before there is a
    // request for it to answer.
    std::vector<u8> command = walker.receive(10000);
    for (const std::vector<u8>& burst : nonsense) walker.send_to(peer_port, burst);
    // The packet is well formed and carries the right shared id, so the peer can object only to
    // its kind, 0x04, which does not answer the identity request 0x20.
    walker.send_to(peer_port, encode_packet(0x04, 0x02, shared, {}));

    EXPECT_EQ(wait_for_program(program), 1);
    std::string err = read_text_file(work / "err.txt");
    EXPECT_NE(err.find("read: no fitting reply to the identity request (0x20)"), std::string::npos) << err;
    // The read failed, so no part of a result may have been printed.
    EXPECT_EQ(read_text_file(work / "out.txt"), "");
}

}  // namespace
