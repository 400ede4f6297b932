/*
 * Checks the UDP link behind --ir: first the values it refuses, then an open link driven inside
 * the test, and last the real program's exit. Outgoing bytes queue in buffered_ir_send until
 * flush_ir sends them as one datagram. Incoming ones come out of host_ir_receive byte by byte,
 * with -1 for none. flush_ir also begins a new pass, and the socket is read once per pass, so
 * where a test places its flushes decides what it can receive.
 */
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

#include "frontend/ir_buffers.h"
#include "host/ir_link.h"
#include "ir_test_socket.h"
#include "program_run.h"
#include "support/test_machine.h"

namespace {

// Datagrams on loopback arrive at once, but give the kernel a moment before polling. Each
// attempt is a new pass (the socket is read once per pass).
int receive_byte_soon(Machine& machine) {
    // 200 tries 5 ms apart give up after about a second. Only the first byte is taken, so the rest
    // of its datagram stays for host_ir_receive. Each try also sends whatever is queued.
    for (int attempt = 0; attempt < 200; ++attempt) {
        flush_ir(machine);
        int byte = host_ir_receive(&machine);
        if (byte >= 0) return byte;
        usleep(5000);
    }
    return -1;
}

TEST(IrLink, MalformedValuesAreRefused) {
    for (const char* text : {"9000:127.0.0.1", "9000", "x:127.0.0.1:9001", ""}) {
        auto machine = make_test_machine();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(open_ir_link(*machine, text));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "--ir wants LISTENPORT:HOST:PORT\n") << text;
        // A refused value leaves the machine without a link: not enabled, and no send function
        // installed.
        EXPECT_EQ(machine->ir_enabled, 0);
        EXPECT_EQ(machine->services.ir_send, nullptr);
    }
}

TEST(IrLink, PortsOutsideOneTo65535AreRefused) {
    // 74537 is 65536 + 9001, so cut to 16 bits it would pass as port 9001. 99999999999 doesn't fit
    // in 32 bits either.
    for (const char* text : {"74537:127.0.0.1:9001", "0:127.0.0.1:9001", "-9000:127.0.0.1:9001",
                             "9000:127.0.0.1:70000", "9000:127.0.0.1:0", "9000:127.0.0.1:99999999999"}) {
        auto machine = make_test_machine();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(open_ir_link(*machine, text));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "--ir wants LISTENPORT:HOST:PORT\n") << text;
        EXPECT_EQ(machine->ir_enabled, 0);
    }
}

TEST(IrLink, APortInUseIsRefused) {
    TestSocket taken;
    auto machine = make_test_machine();
    testing::internal::CaptureStderr();
    // Peer port 9 is in range, so the occupied listening port is the only ground for refusal.
    EXPECT_FALSE(open_ir_link(*machine, link_text(taken.port, 9)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't listen on UDP port " + std::to_string(taken.port) + "\n");
}

struct OpenLink : ::testing::Test {
    TestSocket peer;
    std::unique_ptr<Machine> machine = make_test_machine();
    int listen_port = free_port();
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on an
        // open link.
        ASSERT_TRUE(open_ir_link(*machine, link_text(listen_port, peer.port)));
        machine->host = &machine->services;
    }
};

TEST_F(OpenLink, FillsTheTwoSlots) {
    EXPECT_EQ(machine->ir_enabled, 1);
    EXPECT_EQ(machine->services.ir_send, buffered_ir_send);
    EXPECT_EQ(machine->services.ir_receive, host_ir_receive);
    EXPECT_EQ(host_ir_receive(machine.get()), -1);
}

TEST_F(OpenLink, OneDatagramPerFlushAndNothingWhenEmpty) {
    for (u8 byte : {0x11, 0x22, 0x33}) buffered_ir_send(machine.get(), byte);
    flush_ir(*machine);
    EXPECT_EQ(peer.receive(), (std::vector<u8>{0x11, 0x22, 0x33}));
    flush_ir(*machine);
    EXPECT_TRUE(peer.receive(100).empty());
}

TEST_F(OpenLink, AFullQueueDropsTheExtraBytes) {
    // The queue holds 1024 bytes, so the last six are lost. Byte 1023 arrives as 0xFF; had newer
    // bytes replaced older ones, the datagram would end in 5 (1029 cut to 8 bits).
    for (int i = 0; i < 1030; ++i) buffered_ir_send(machine.get(), static_cast<u8>(i));
    flush_ir(*machine);
    std::vector<u8> datagram = peer.receive();
    ASSERT_EQ(datagram.size(), 1024u);
    EXPECT_EQ(datagram[1023], static_cast<u8>(1023));
    EXPECT_EQ(machine->ir_tx_length, 0);
}

TEST_F(OpenLink, ADatagramIsHandedOutByteByByte) {
    // The end values matter: 0 is a real byte, and 0xFF must come out as 255, not as the -1 that
    // means nothing arrived.
    std::vector<u8> bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF};
    peer.send_to(listen_port, bytes);
    EXPECT_EQ(receive_byte_soon(*machine), 0);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(host_ir_receive(machine.get()), bytes[i]);
    EXPECT_EQ(host_ir_receive(machine.get()), -1);
    peer.send_to(listen_port, {0x42});
    EXPECT_EQ(receive_byte_soon(*machine), 0x42);
}

// Two packets in two datagrams stay two packets: once the first is used up, the rest of the
// pass is silence, and the second comes in the next pass.
TEST_F(OpenLink, TheSocketIsReadOncePerPass) {
    peer.send_to(listen_port, {0x01, 0x02});
    peer.send_to(listen_port, {0x03});
    EXPECT_EQ(receive_byte_soon(*machine), 0x01);
    usleep(20000);  // the second datagram is surely waiting now
    EXPECT_EQ(host_ir_receive(machine.get()), 0x02);
    EXPECT_EQ(host_ir_receive(machine.get()), -1);
    EXPECT_EQ(host_ir_receive(machine.get()), -1);
    // Without this flush the waiting 0x03 would stay unread, as this pass has had its one read.
    flush_ir(*machine);
    EXPECT_EQ(host_ir_receive(machine.get()), 0x03);
}

TEST_F(OpenLink, OnlyThePeersDatagramsAreAccepted) {
    TestSocket stranger;
    stranger.send_to(listen_port, {0x66, 0x66});
    peer.send_to(listen_port, {});  // an empty datagram carries nothing
    peer.send_to(listen_port, {0x01});
    EXPECT_EQ(receive_byte_soon(*machine), 0x01);
    EXPECT_EQ(host_ir_receive(machine.get()), -1);
}

TEST_F(OpenLink, AFloodFromStrangersDoesNotCrowdOutThePeer) {
    TestSocket stranger;
    // Far more small datagrams than the socket's receive buffer holds, none of it read yet.
    for (int i = 0; i < 4000; ++i) stranger.send_to(listen_port, {0x66});
    // Sent once and last: if the flood had filled the buffer, the kernel would discard this
    // datagram and no retry could bring it back.
    peer.send_to(listen_port, {0x01});
    EXPECT_EQ(receive_byte_soon(*machine), 0x01);
}

TEST_F(OpenLink, DatagramsOver4096BytesAreDropped) {
    // The fill bytes tell the two apart: a 4097-byte datagram cut short instead of dropped would
    // give 0x55 first.
    peer.send_to(listen_port, std::vector<u8>(4097, 0x55));
    peer.send_to(listen_port, std::vector<u8>(4096, 0x77));
    EXPECT_EQ(receive_byte_soon(*machine), 0x77);
    EXPECT_EQ(machine->ir_rx_length, 4096);
}

// What reaches a walker while it waits is dropped; what it had already read stays.
TEST_F(OpenLink, ArrivalsWhileWaitingAreDropped) {
    peer.send_to(listen_port, {0x01, 0x02});
    EXPECT_EQ(receive_byte_soon(*machine), 0x01);
    peer.send_to(listen_port, {0x03});
    peer.send_to(listen_port, {0x04});
    usleep(20000);
    drop_ir_arrivals(*machine);
    EXPECT_EQ(host_ir_receive(machine.get()), 0x02);
    // A new pass, so that the -1 below shows the socket was emptied and not merely that this pass
    // had already read it.
    flush_ir(*machine);
    EXPECT_EQ(host_ir_receive(machine.get()), -1);
    peer.send_to(listen_port, {0x05});
    EXPECT_EQ(receive_byte_soon(*machine), 0x05);
}

// ---- the real program ----

TEST(IrLinkPrograms, BadLinkValuesEndTheProgram) {
    TemporaryFolder work, data;
    copy_open_rom(work / "PWROM.bin");
    TestSocket taken;
    struct Case {
        std::string value, message;
    } cases[] = {
        {"9000:127.0.0.1", "--ir wants LISTENPORT:HOST:PORT\n"},
        {link_text(taken.port, 9), "can't listen on UDP port " + std::to_string(taken.port) + "\n"},
    };
    for (const Case& bad : cases) {
        ProgramRun run;
        run.arguments = {"--headless", "1", "--ir", bad.value, "walker.bin"};
        run.working_directory = work.path();
        run.data_home = data.path();
        ProgramResult result = run_program(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "walker.bin not found: starting a blank walker\n" + bad.message);
        // The refused start leaves no walker file, which the second case needs too: it expects the
        // same "not found" line from the same folder.
        EXPECT_FALSE(file_exists(work / "walker.bin"));
    }
}

}  // namespace
