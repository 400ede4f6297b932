#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ir_test_socket.h"
#include "program_run.h"
#include "support/second_walker.h"
#include "support/test_machine.h"

namespace {

// ---- two real programs over 127.0.0.1, with a relay in between that records the traffic ----

// Passes each walker's datagrams on to the other. Asked to force a collision, it holds back
// every advertisement until both walkers have just advertised (each is listening, for 3,201
// ticks after its advertisement), and then hands each the other's at once: both answer with
// a request, and the requests cross.
struct Relay {
    TestSocket towards_a;  // a's peer address: what b sends arrives at a from here
    TestSocket towards_b;
    int a_port = 0, b_port = 0;
    bool force_collision = false;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> a_to_b{0}, b_to_a{0};
    std::atomic<std::size_t> largest{0};  // bytes of the largest datagram either way
    std::atomic<bool> a_requested{false}, b_requested{false};  // sent 0xFA before any answer 0xF8
    std::atomic<bool> answered{false};
    std::thread worker;

    static constexpr u8 REQUEST_ON_WIRE = 0xFA ^ 0xAA, ANSWER_ON_WIRE = 0xF8 ^ 0xAA;
    static constexpr auto BOTH_LISTENING = std::chrono::milliseconds(50);

    struct Side {
        std::vector<u8> held;  // the last advertisement held back
        std::chrono::steady_clock::time_point held_at;
    };
    Side held_from_a, held_from_b;

    void note(const std::vector<u8>& bytes, bool from_a) {
        (from_a ? a_to_b : b_to_a) += bytes.size();
        if (bytes.size() > largest) largest = bytes.size();
        if (bytes.size() == 8 && bytes[0] == ANSWER_ON_WIRE) answered = true;
        if (bytes.size() == 8 && bytes[0] == REQUEST_ON_WIRE && !answered) (from_a ? a_requested : b_requested) = true;
    }

    // True while the datagram is held back for the collision.
    bool hold(const std::vector<u8>& bytes, bool from_a) {
        if (!force_collision || bytes != std::vector<u8>{0x56}) return false;
        Side& own = from_a ? held_from_a : held_from_b;
        Side& other = from_a ? held_from_b : held_from_a;
        own.held = bytes;
        own.held_at = std::chrono::steady_clock::now();
        if (other.held.empty() || own.held_at - other.held_at > BOTH_LISTENING) return true;
        towards_b.send_to(b_port, held_from_a.held);
        towards_a.send_to(a_port, held_from_b.held);
        force_collision = false;
        return true;
    }

    void pass_on(bool from_a) {
        std::vector<u8> bytes = (from_a ? towards_a : towards_b).receive(0);
        note(bytes, from_a);
        if (hold(bytes, from_a)) return;
        if (from_a) towards_b.send_to(b_port, bytes);
        else towards_a.send_to(a_port, bytes);
    }

    void start() {
        worker = std::thread([this] {
            while (!stop) {
                pollfd waiting[2] = {{towards_a.handle, POLLIN, 0}, {towards_b.handle, POLLIN, 0}};
                if (poll(waiting, 2, 50) <= 0) continue;
                if (waiting[0].revents & POLLIN) pass_on(true);
                if (waiting[1].revents & POLLIN) pass_on(false);
            }
        });
    }
    ~Relay() {
        stop = true;
        if (worker.joinable()) worker.join();
    }
};

// Both walkers connect at 1 s: their advertisements and the handshake cross the relay.
TEST(IrLinkPrograms, TwoWalkersExchangeBytes) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    Relay relay;
    relay.a_port = free_port();
    relay.b_port = free_port();
    relay.start();
    auto walker = [&](const char* name, int listen_port, int peer_port, const char* out, const char* err) {
        ProgramRun run;
        // An unregistered walker's centre button starts a connection; both press it at 1 s.
        run.arguments = {"--headless", "4", "--script", "1:E,1.3:", "--ir", link_text(listen_port, peer_port), name};
        run.working_directory = work.path();
        run.data_home = data.path();
        return start_program(run, work / out, work / err);
    };
    int a = walker("a.bin", relay.a_port, relay.towards_a.port, "a.out", "a.err");
    int b = walker("b.bin", relay.b_port, relay.towards_b.port, "b.out", "b.err");
    EXPECT_EQ(wait_for_program(a), 0) << read_text_file(work / "a.err");
    EXPECT_EQ(wait_for_program(b), 0) << read_text_file(work / "b.err");
    EXPECT_GT(relay.a_to_b.load(), 0u);
    EXPECT_GT(relay.b_to_a.load(), 0u);
    EXPECT_GE(relay.largest.load(), 8u) << "a handshake packet crossed, not only advertisements";
}

// ---- the random waits of a walker nobody answers ----

constexpr std::size_t STATE_RAM_AT = 4;  // the save state: magic and version, then device RAM
constexpr u16 IR_RANDOM = 0xF8B6;        // the random value the connection started with
constexpr u16 IR_TIMEOUTS = 0xF8BF;      // silences counted in the connection
constexpr u16 RANDOM_STATE = 0xF7C0;

u32 next_random(u32 x) { return x * 1664525u + 1013904223u; }

struct Arrival {
    std::vector<u8> bytes;
    double kernel_ms = 0;  // when the datagram reached the socket, as the kernel stamped it
};

// The next datagram with the kernel's time of arrival (SO_TIMESTAMPNS must be on), so that
// how late the test gets to read it doesn't count.
Arrival receive_stamped(const TestSocket& socket, int timeout_ms) {
    Arrival arrival;
    pollfd waiting{socket.handle, POLLIN, 0};
    if (poll(&waiting, 1, timeout_ms) <= 0) return arrival;
    u8 bytes[4096];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    iovec part{bytes, sizeof bytes};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t length = recvmsg(socket.handle, &message, 0);
    if (length <= 0) return arrival;
    arrival.bytes.assign(bytes, bytes + length);
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            arrival.kernel_ms = stamp.tv_sec * 1000.0 + stamp.tv_nsec / 1e6;
        }
    return arrival;
}

u32 state_word(const std::vector<u8>& state, u16 address) {
    u32 value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | state[STATE_RAM_AT + (address - 0xF780) + i];
    return value;
}

// The demo walker in the work folder, headless for `seconds`: centre at 1 s opens the
// registered home's menu on Connect, centre at 2 s connects.
ProgramRun connecting_demo_walker(const TemporaryFolder& work, const TemporaryFolder& data, const std::string& seconds) {
    write_file(work / "walker.bin", read_file(build_path("demo-walker.bin")));
    std::filesystem::remove(work / "walker.bin.state");
    ProgramRun run;
    run.arguments = {"--headless", seconds, "--script", "1:E,1.2:,2:E,2.2:", "walker.bin"};
    run.working_directory = work.path();
    run.data_home = data.path();
    run.time_limit_seconds = 300;
    return run;
}

// A walker connects with nobody answering: it advertises, then 19 times more, each after
// 3,201 ticks of silence and a random wait of (x & 0x1E0) × 3 ticks, x the next random value
// after the one the connection started with. A run without the link that stops in the middle
// of the connection tells that value (a walker's run is the same in device time with or
// without a link). The waits take real time: however busy the machine, each real spacing of
// the advertisements holds its silence and its wait, less at most one 327-tick step of the
// headless runner.
TEST(IrLinkPrograms, UnansweredAdvertisementsAreSpacedByTheRandomWaits) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    ASSERT_EQ(run_program(connecting_demo_walker(work, data, "3.5")).status, 0);
    std::vector<u8> state = read_file(work / "walker.bin.state");
    ASSERT_GT(state.size(), STATE_RAM_AT + 0x800u);
    u32 x = state_word(state, IR_RANDOM);
    u32 drawn = x;
    for (int k = 0; k < state[STATE_RAM_AT + (IR_TIMEOUTS - 0xF780)]; ++k) drawn = next_random(drawn);
    ASSERT_EQ(drawn, state_word(state, RANDOM_STATE)) << "one random value drawn per silence";

    TestSocket peer;
    int on = 1;
    ASSERT_EQ(setsockopt(peer.handle, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on), 0);
    ProgramRun run = connecting_demo_walker(work, data, "6");
    run.arguments.insert(run.arguments.end() - 1, {"--ir", link_text(free_port(), peer.port)});
    int program = start_program(run, work / "out.txt", work / "err.txt");
    std::vector<double> heard_ms;
    while (heard_ms.size() < 20) {
        Arrival arrival = receive_stamped(peer, 30000);
        if (arrival.bytes.empty()) break;
        if (arrival.bytes == std::vector<u8>{0x56}) heard_ms.push_back(arrival.kernel_ms);
    }
    ASSERT_EQ(wait_for_program(program), 0) << read_text_file(work / "err.txt");
    ASSERT_EQ(heard_ms.size(), 20u);

    constexpr double TICK_MS = 1000.0 / 32768;
    double waits_ms = 0, beyond_silence_ms = 0;
    for (std::size_t k = 1; k < heard_ms.size(); ++k) {
        x = next_random(x);
        const double wait_ms = (x & 0x1E0) * 3 * TICK_MS;
        const double spacing_ms = heard_ms[k] - heard_ms[k - 1];
        EXPECT_GE(spacing_ms, (3201 - 327) * TICK_MS + wait_ms) << "advertisement " << k << " after a wait of " << wait_ms << " ms";
        waits_ms += wait_ms;
        beyond_silence_ms += spacing_ms - 3201 * TICK_MS;
    }
    EXPECT_GE(beyond_silence_ms / 19, waits_ms / 19 - 327 * TICK_MS)
        << "the mean spacing beyond the silence holds the mean wait, " << waits_ms / 19 << " ms";
}

// ---- two registered walkers meet ----

constexpr u16 IDENTITY = 0x00ED;
constexpr u16 VISIT_RECORD = 0xCC00, VISIT_LENGTH = 548;
constexpr u16 PARTNER_HISTORY = 0xDE24;
constexpr u16 JOURNAL_KINDS = 0xCF90, JOURNAL_ENTRY = 136;

std::vector<u8> slice(const std::vector<u8>& image, u16 address, u16 count) {
    return {image.begin() + address, image.begin() + address + count};
}

// The journal entry of a visit's present (kinds 1–10) that names the visitor, or −1.
int visit_entry(const std::vector<u8>& host, const std::vector<u8>& visitor) {
    for (int k = 0; k < 23; ++k) {
        u16 kind_at = static_cast<u16>(JOURNAL_KINDS + JOURNAL_ENTRY * k);
        u8 kind = host[kind_at];
        u16 entry = static_cast<u16>(kind_at - 132);
        if (kind >= 1 && kind <= 10 && slice(host, entry + 4, 4) == slice(visitor, IDENTITY, 4)) return k;
    }
    return -1;
}

bool same_file_as_golden(const std::string& shot, const std::string& golden) {
    std::vector<u8> taken = read_file(shot);
    return !taken.empty() && taken == read_file(std::string(STEPWALKER_SOURCE_DIR) + "/tests/golden/exchange/" + golden);
}

// The demo walker as a and the second walker as b, both registered with a companion walking,
// each a program with --ir, their traffic through the relay. Centre opens the menu on
// Connect, then connects.
struct TwoWalkers {
    TemporaryFolder work, data;
    std::vector<u8> demo = read_file(build_path("demo-walker.bin"));
    std::vector<u8> second;
    std::vector<u8> a_after, b_after;
    Relay relay;

    TwoWalkers() {
        copy_open_rom(work / "PWROM.bin");
        second = demo;
        if (second.size() == EEPROM_SIZE) make_second_walker(second.data());
        write_file(work / "a.bin", demo);
        write_file(work / "b.bin", second);
        relay.a_port = free_port();
        relay.b_port = free_port();
    }

    int start_walker(const std::string& name, const std::string& seconds, const std::string& script, int listen_port, int peer_port) {
        ProgramRun run;
        run.arguments = {"--headless", seconds, "--script", script, "--shot", name + ".pgm",
                         "--ir", link_text(listen_port, peer_port), name + ".bin"};
        run.working_directory = work.path();
        run.data_home = data.path();
        run.time_limit_seconds = 300;
        return start_program(run, work / (name + ".out"), work / (name + ".err"));
    }

    void run(const std::string& seconds, const std::string& script_a, const std::string& script_b) {
        ASSERT_EQ(demo.size(), EEPROM_SIZE);
        relay.start();
        int a = start_walker("a", seconds, script_a, relay.a_port, relay.towards_a.port);
        int b = start_walker("b", seconds, script_b, relay.b_port, relay.towards_b.port);
        ASSERT_EQ(wait_for_program(a), 0) << read_text_file(work / "a.err");
        ASSERT_EQ(wait_for_program(b), 0) << read_text_file(work / "b.err");
        a_after = read_file(work / "a.bin");
        b_after = read_file(work / "b.bin");
        ASSERT_EQ(a_after.size(), EEPROM_SIZE);
        ASSERT_EQ(b_after.size(), EEPROM_SIZE);
    }

    // Each saved the other's visit and a journal entry naming it.
    void expect_met() const {
        EXPECT_EQ(slice(a_after, PARTNER_HISTORY, VISIT_LENGTH), slice(second, VISIT_RECORD, VISIT_LENGTH)) << "a keeps b's visit";
        EXPECT_EQ(slice(b_after, PARTNER_HISTORY, VISIT_LENGTH), slice(demo, VISIT_RECORD, VISIT_LENGTH)) << "b keeps a's visit";
        EXPECT_GE(visit_entry(a_after, second), 0) << "a's journal names b";
        EXPECT_GE(visit_entry(b_after, demo), 0) << "b's journal names a";
    }
};

// The demo walker presses Connect first and the second walker 0.4 s later. They meet; the run
// ends during the visit, 8 s or so after it began, on the frame of its third or fourth step
// (each stays up two seconds), which the in-process meeting drew as goldens.
TEST(IrLinkPrograms, TwoRegisteredWalkersMeet) {
    TwoWalkers walkers;
    ASSERT_NO_FATAL_FAILURE(walkers.run("11", "1:E,1.2:,2:E,2.2:", "1:E,1.2:,2.4:E,2.6:"));
    walkers.expect_met();

    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        std::string prefix = std::string(name) == "a" ? "demo_visit_" : "second_visit_";
        std::string shot = walkers.work / (std::string(name) + ".pgm");
        bool matched = same_file_as_golden(shot, prefix + "step3.pgm") || same_file_as_golden(shot, prefix + "step4.pgm");
        if (!matched)
            write_file(std::string(STEPWALKER_SOURCE_DIR) + "/tests/golden/exchange/" + name + "_program.actual.pgm",
                       read_file(shot));
        EXPECT_TRUE(matched) << "the screenshot is written beside the goldens as " << name << "_program.actual.pgm";
    }
}

// Both press Connect at the same moment of their scripts, and the relay makes their requests
// collide. Each then waits at random before it advertises again, deaf while it waits, so
// the first to advertise is heard by the other, which asks; they meet.
TEST(IrLinkPrograms, TwoWalkersWhoseRequestsCollideStillMeet) {
    TwoWalkers walkers;
    walkers.relay.force_collision = true;
    ASSERT_NO_FATAL_FAILURE(walkers.run("14", "1:E,1.2:,2:E,2.2:", "1:E,1.2:,2:E,2.2:"));
    EXPECT_TRUE(walkers.relay.a_requested && walkers.relay.b_requested) << "both asked: the requests collided";
    walkers.expect_met();
}

}  // namespace
