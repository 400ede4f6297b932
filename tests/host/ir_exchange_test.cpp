#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ir_test_socket.h"
#include "program_run.h"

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

}  // namespace
