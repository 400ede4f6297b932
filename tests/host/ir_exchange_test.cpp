#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

struct Relay {
    TestSocket towards_a;  // a's peer address: what b sends arrives at a from here
    TestSocket towards_b;
    int a_port = 0, b_port = 0;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> a_to_b{0}, b_to_a{0};
    std::atomic<std::size_t> largest{0};  // bytes of the largest datagram either way
    std::thread worker;

    void start() {
        worker = std::thread([this] {
            while (!stop) {
                pollfd waiting[2] = {{towards_a.handle, POLLIN, 0}, {towards_b.handle, POLLIN, 0}};
                if (poll(waiting, 2, 50) <= 0) continue;
                if (waiting[0].revents & POLLIN) {  // from a: pass it on to b
                    std::vector<u8> bytes = towards_a.receive(0);
                    a_to_b += bytes.size();
                    if (bytes.size() > largest) largest = bytes.size();
                    towards_b.send_to(b_port, bytes);
                }
                if (waiting[1].revents & POLLIN) {
                    std::vector<u8> bytes = towards_b.receive(0);
                    b_to_a += bytes.size();
                    if (bytes.size() > largest) largest = bytes.size();
                    towards_a.send_to(a_port, bytes);
                }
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

// Both walkers, registered with a companion walking, press Connect on the menu (the demo
// walker first) and meet over 127.0.0.1. Each saves the other's visit and a journal entry;
// the run ends during the visit, 8 s or so after it began, on the frame of its third or
// fourth step (each stays up two seconds), which the in-process meeting drew as goldens.
TEST(IrLinkPrograms, TwoRegisteredWalkersMeet) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    std::vector<u8> demo = read_file(build_path("demo-walker.bin"));
    ASSERT_EQ(demo.size(), EEPROM_SIZE);
    std::vector<u8> second = demo;
    make_second_walker(second.data());

    auto walker = [&](const char* name, const char* script, int listen_port, int peer_port) {
        ProgramRun run;
        run.arguments = {"--headless", "11", "--script", script, "--shot", std::string(name) + ".pgm",
                         "--ir", link_text(listen_port, peer_port), std::string(name) + ".bin"};
        run.working_directory = work.path();
        run.data_home = data.path();
        run.time_limit_seconds = 300;
        return start_program(run, work / (std::string(name) + ".out"), work / (std::string(name) + ".err"));
    };
    // Centre opens the menu on Connect, then connects. The two programs start independently,
    // and a walker advertises for about two and a half seconds: on a busy machine one program
    // can start so much later than the other that they miss each other, so a run in which
    // neither kept a visit is tried again with fresh walkers.
    std::vector<u8> a_after, b_after;
    for (int attempt = 0; attempt < 3; ++attempt) {
        write_file(work / "a.bin", demo);
        write_file(work / "b.bin", second);
        std::filesystem::remove(work / "a.bin.state");
        std::filesystem::remove(work / "b.bin.state");
        int a_port = free_port(), b_port = free_port();
        int a = walker("a", "1:E,1.2:,2:E,2.2:", a_port, b_port);
        int b = walker("b", "1:E,1.2:,2.4:E,2.6:", b_port, a_port);
        ASSERT_EQ(wait_for_program(a), 0) << read_text_file(work / "a.err");
        ASSERT_EQ(wait_for_program(b), 0) << read_text_file(work / "b.err");
        a_after = read_file(work / "a.bin");
        b_after = read_file(work / "b.bin");
        bool met = a_after.size() == EEPROM_SIZE && b_after.size() == EEPROM_SIZE &&
                   (slice(a_after, PARTNER_HISTORY, VISIT_LENGTH) != slice(demo, PARTNER_HISTORY, VISIT_LENGTH) ||
                    slice(b_after, PARTNER_HISTORY, VISIT_LENGTH) != slice(second, PARTNER_HISTORY, VISIT_LENGTH));
        if (met) break;
    }
    ASSERT_EQ(a_after.size(), EEPROM_SIZE);
    ASSERT_EQ(b_after.size(), EEPROM_SIZE);
    EXPECT_EQ(slice(a_after, PARTNER_HISTORY, VISIT_LENGTH), slice(second, VISIT_RECORD, VISIT_LENGTH)) << "a keeps b's visit";
    EXPECT_EQ(slice(b_after, PARTNER_HISTORY, VISIT_LENGTH), slice(demo, VISIT_RECORD, VISIT_LENGTH)) << "b keeps a's visit";
    EXPECT_GE(visit_entry(a_after, second), 0) << "a's journal names b";
    EXPECT_GE(visit_entry(b_after, demo), 0) << "b's journal names a";

    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        std::string prefix = std::string(name) == "a" ? "demo_visit_" : "second_visit_";
        bool matched = same_file_as_golden(work / (std::string(name) + ".pgm"), prefix + "step3.pgm") ||
                       same_file_as_golden(work / (std::string(name) + ".pgm"), prefix + "step4.pgm");
        if (!matched)
            write_file(std::string(STEPWALKER_SOURCE_DIR) + "/tests/golden/exchange/" + name + "_program.actual.pgm",
                       read_file(work / (std::string(name) + ".pgm")));
        EXPECT_TRUE(matched) << "the screenshot is written beside the goldens as " << name << "_program.actual.pgm";
    }
}

}  // namespace
