#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
