// Bytes from the network are outside input: random and malformed streams into a connected
// walker (bursts over 136 bytes, bad checksums, foreign ids, odd and unknown commands,
// truncated packets, compressed pages whose copies run past the page, RAM writes anywhere)
// must leave a walker that keeps running and whose EEPROM changed only where a valid command
// of its own connection wrote. Run under the sanitizer build as well.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

enum class Attack { noise, long_bursts, bad_checksums, foreign_ids, truncated, commands, compressed_pages, ram_writes };

struct HostileCase {
    const char* name;
    Attack attack;
    unsigned seed;
};

class HostileStream : public ::testing::TestWithParam<HostileCase> {
protected:
    std::mt19937 random{GetParam().seed};
    std::unique_ptr<PipedWalker> walker;
    Machine* m = nullptr;
    int connections = 0;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(walker = piped_demo_walker());
        m = walker->machine.get();
    }

    u8 byte() { return static_cast<u8>(random()); }
    std::vector<u8> random_bytes(std::size_t count) {
        std::vector<u8> bytes(count);
        for (u8& b : bytes) b = byte();
        return bytes;
    }
    bool connecting() const { return read_be16(*m, ram::main_mode) == MODE_CONNECTION; }

    // Restarts the connection when the last attack ended it (or the walker left it).
    bool ensure_connected() {
        if (connecting() && walker->peer.connected()) return true;
        for (int i = 0; i < 30 && connecting(); ++i) walker->run_ms(100);  // let a running attempt end
        if (read_be16(*m, ram::main_mode) != MODE_WALKING) write_be16(*m, ram::main_mode, MODE_WALKING);
        start_connect(*m);
        ++connections;
        return walker->peer.connect(2000).get();
    }

    std::vector<u8> packet(u8 cmd, u8 extra, const std::vector<u8>& payload, bool our_id = true) {
        ConnectionId id = walker->peer.connection_id();
        if (!our_id) id[random() % 4] ^= static_cast<u8>(1 + random() % 255);
        return encode_packet(cmd, extra, id, payload);
    }

    std::vector<u8> compressed_junk() {
        std::vector<u8> payload = {0, static_cast<u8>(random() % 256), 0, 0};
        std::size_t length = random() % 124;
        for (std::size_t i = 0; i < length; ++i)
            payload.push_back(random() % 3 == 0 ? static_cast<u8>(0xF0 | (random() & 0x0F)) : byte());
        return payload;
    }

    std::vector<u8> next_burst(Attack attack) {
        static constexpr u8 harmless[] = {0x00, 0x02, 0x06, 0x0A, 0x0C, 0x20, 0x24, 0x32, 0x52, 0x60, 0xA4, 0x80, 0x82, 0x10, 0x14, 0x0E};
        switch (attack) {
        case Attack::noise: return random_bytes(1 + random() % 40);
        case Attack::long_bursts: return random_bytes(137 + random() % 400);
        case Attack::bad_checksums: {
            std::vector<u8> p = packet(harmless[random() % std::size(harmless)], byte(), random_bytes(random() % 129));
            p[2 + random() % 2] ^= static_cast<u8>(1 + random() % 255);
            return p;
        }
        case Attack::foreign_ids: return packet(byte() & 0xF7, byte(), random_bytes(random() % 129), false);
        case Attack::truncated: {
            std::vector<u8> p = packet(harmless[random() % std::size(harmless)], byte(), random_bytes(random() % 129));
            p.resize(1 + random() % p.size());
            return p;
        }
        case Attack::commands: return packet(harmless[random() % std::size(harmless)], byte(), random_bytes(random() % 129));
        case Attack::compressed_pages: return packet(random() % 2 ? 0x00 : 0x80, byte(), compressed_junk());
        case Attack::ram_writes: {
            std::vector<u8> payload = random_bytes(2 + random() % 127);
            return packet(0x06, static_cast<u8>(0xF7 + random() % 9), payload);
        }
        }
        return {};
    }
};

TEST_P(HostileStream, TheWalkerSurvivesAndKeepsRunning) {
    const Attack attack = GetParam().attack;
    ASSERT_TRUE(ensure_connected());
    for (int round = 0; round < 150; ++round) {
        if (!ensure_connected()) continue;  // a ruined RAM may refuse to connect: the walker still runs
        walker->pipe.send(next_burst(attack));
        walker->run_ms(10 + 10 * (random() % 3));
        while (!walker->pipe.receive(0).empty()) {
        }
    }
    // Back to the walking loop: the screens run on whatever the attack left.
    write_be16(*m, ram::main_mode, MODE_WALKING);
    m->events_held = 0;
    walker->run_ms(3000);
    EXPECT_GE(connections, 1);
    EXPECT_LT(m->ir_tx_length, IR_TX_CAPACITY + 1);
}

// Attacks that carry no valid command of the connection write nothing, whatever they do
// to the link (the end of the connection stores the status block, below 0x0300).
class HarmlessStream : public HostileStream {};

TEST_P(HarmlessStream, LeavesTheEepromAsItWas) {
    const Attack attack = GetParam().attack;
    ASSERT_TRUE(ensure_connected());
    std::vector<u8> before(m->eeprom, m->eeprom + EEPROM_SIZE);
    for (int round = 0; round < 100 && connecting(); ++round) {
        walker->pipe.send(next_burst(attack));
        walker->run_ms(20);
    }
    for (u32 address = 0x0300; address < EEPROM_SIZE; ++address)
        ASSERT_EQ(m->eeprom[address], before[address]) << std::hex << address;
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, HostileStream,
    ::testing::Values(HostileCase{"noise", Attack::noise, 1}, HostileCase{"long_bursts", Attack::long_bursts, 2},
                      HostileCase{"bad_checksums", Attack::bad_checksums, 3}, HostileCase{"foreign_ids", Attack::foreign_ids, 4},
                      HostileCase{"truncated", Attack::truncated, 5}, HostileCase{"commands", Attack::commands, 6},
                      HostileCase{"compressed_pages", Attack::compressed_pages, 7},
                      HostileCase{"ram_writes", Attack::ram_writes, 8}, HostileCase{"ram_writes_again", Attack::ram_writes, 9}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Attacks, HarmlessStream,
    ::testing::Values(HostileCase{"noise", Attack::noise, 11}, HostileCase{"long_bursts", Attack::long_bursts, 12},
                      HostileCase{"bad_checksums", Attack::bad_checksums, 13}, HostileCase{"foreign_ids", Attack::foreign_ids, 14},
                      HostileCase{"truncated", Attack::truncated, 15}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
