// The peer's commands run against a walker in this process, as the window and the page run
// them: the walker steps in its front end's loop, the user chooses Connect on it, and the peer
// waits, works and reports inside that loop. Also the words each command says.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "frontend/peer_link.h"
#include "frontend/walker_summary.h"
#include "support/built_pack.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/piped_walker_test.h"
#include "support/test_machine.h"

namespace {

constexpr u32 FRAME_MS = 16;  // a front end's loop turns about this often while a peer talks
const ConnectionId PEER_RANDOM{0x21, 0x43, 0x65, 0x87};

const ContentPack& pack() { return built_pack(); }

std::unique_ptr<Machine> booted(bool demo) {
    auto machine = make_test_machine();
    if (demo) load_demo_walker(*machine);
    cold_boot(*machine);
    firmware_tick(*machine, 300);
    return machine;
}

// The front end's loop: the walker runs, then the peer hears it.
void run_loop(Machine& walker, PeerActionRun& run, u32 ms) {
    for (u32 t = 0; t < ms && !run.finished(); t += FRAME_MS) {
        firmware_tick(walker, FRAME_MS);
        run.after_walker_step();
    }
}

void press_centre(Machine& walker, PeerActionRun& run) {
    walker.buttons = HOST_BUTTON_CENTRE;
    run_loop(walker, run, 2 * FRAME_MS);
    walker.buttons = 0;
}

std::vector<u8> image_of(const Machine& walker) { return {walker.eeprom, walker.eeprom + EEPROM_SIZE}; }
std::vector<u8> bytes_at(const std::vector<u8>& image, u16 at, u16 count) { return {image.begin() + at, image.begin() + at + count}; }

bool copy_is_sound(const std::vector<u8>& image, u16 at, u16 length) {
    u8 sum = 1;
    for (u16 i = 0; i < length; ++i) sum = static_cast<u8>(sum + image[at + i]);
    return sum == image[at + length];
}

TEST(PeerLink, RegistersABlankWalkerWhenTheUserChoosesConnect) {
    std::unique_ptr<Machine> walker = booted(false);
    PeerCommand command;
    command.kind = PeerCommandKind::register_walker;
    command.owner = "Juniper";
    PeerActionRun run(*walker, command, pack(), PEER_RANDOM);

    run_loop(*walker, run, 2500);
    ASSERT_FALSE(run.finished());
    EXPECT_EQ(run.status_line(), "Choose Connect on the walker (58 s left)");

    press_centre(*walker, run);  // the unregistered home's centre button connects
    run_loop(*walker, run, 60000);
    ASSERT_TRUE(run.finished());
    EXPECT_TRUE(run.outcome().ok) << run.outcome().line;
    EXPECT_EQ(run.outcome().line, "registered the walker for Juniper");
    firmware_tick(*walker, 500);

    // Every record a fresh demo walker holds, in both copies; My Card's name drawn from the owner.
    const std::vector<u8> registered = image_of(*walker);
    for (const RedundantRecord& record :
         {HOURLY_RECORD, IDENTITY_IMAGE_RECORD, DISPLAY_SCRIPT_RECORD, IDENTITY_RECORD, STATUS_RECORD, COMMIT_MARKER_RECORD}) {
        if (!copy_is_sound(pack().image, record.primary, record.length)) continue;
        EXPECT_TRUE(copy_is_sound(registered, record.primary, record.length)) << "record at " << record.primary;
        EXPECT_TRUE(copy_is_sound(registered, record.secondary, record.length)) << "record at " << record.secondary;
    }
    EXPECT_EQ(bytes_at(registered, 0x1250, 320), name_picture(pack().font, "Juniper"));
    EXPECT_EQ(summarise_walker(registered).owner, "Juniper");
    EXPECT_EQ(read_be16(*walker, ram::main_mode), MODE_WALKING);
}

TEST(PeerLink, NoConnectWithinTheTimeSaysSo) {
    std::unique_ptr<Machine> walker = booted(true);
    PeerCommand command;
    command.kind = PeerCommandKind::read;
    PeerActionRun run(*walker, command, pack(), PEER_RANDOM, 3000);
    run_loop(*walker, run, 5000);
    ASSERT_TRUE(run.finished());
    EXPECT_FALSE(run.outcome().ok);
    EXPECT_EQ(run.outcome().line, "no walker answered within 3 s: did you choose Connect on it?");
}

// A run given up halfway (the window closed, a second action) leaves the walker as a broken
// connection does: it gives up by itself and walks on, and its slots are its own again.
TEST(PeerLink, ARunGivenUpHalfwayLeavesTheWalkerToTimeOut) {
    std::unique_ptr<Machine> walker = booted(true);
    auto* const own_send = walker->services.ir_send;
    {
        PeerCommand command;
        command.kind = PeerCommandKind::register_walker;
        PeerActionRun run(*walker, command, pack(), PEER_RANDOM);
        start_connect(*walker);
        run_loop(*walker, run, 1500);
        ASSERT_FALSE(run.finished()) << run.outcome().line;
        ASSERT_EQ(read_be16(*walker, ram::main_mode), MODE_CONNECTION);
    }
    EXPECT_EQ(walker->services.ir_send, own_send);
    for (int i = 0; i < 600 && read_be16(*walker, ram::main_mode) == MODE_CONNECTION; ++i) firmware_tick(*walker, FRAME_MS);
    EXPECT_EQ(read_be16(*walker, ram::main_mode), MODE_WALKING);
}

// The window drops a run as soon as it says it has finished: by then the walker has read the
// peer's end of the connection, so it goes home rather than showing that the link broke off.
TEST(PeerLink, ARunDroppedAsSoonAsItFinishesLeavesTheWalkerHome) {
    std::unique_ptr<Machine> walker = booted(true);
    {
        PeerCommand command;
        command.kind = PeerCommandKind::read;
        PeerActionRun run(*walker, command, pack(), PEER_RANDOM);
        start_connect(*walker);
        run_loop(*walker, run, 60000);
        ASSERT_TRUE(run.finished());
        ASSERT_TRUE(run.outcome().ok) << run.outcome().line;
    }
    for (int i = 0; i < 200; ++i) firmware_tick(*walker, FRAME_MS);
    EXPECT_EQ(read_be16(*walker, ram::main_mode), MODE_WALKING);
    EXPECT_EQ(ram_read(*walker, ram::screen_state), 0) << "home, not the broken link's screen";
}

// A pipe that loses the walker's answer to one command.
class LossyPipe : public WaitingTransport {
public:
    LossyPipe(PipeTransport& pipe, u8 lost_reply) : pipe_(pipe), lost_reply_(lost_reply) {}
    void send(const std::vector<std::uint8_t>& bytes) override { pipe_.send(bytes); }
    std::uint64_t clock_ms() override { return pipe_.clock_ms(); }
    std::vector<std::uint8_t> receive(int timeout_ms) override {
        std::vector<std::uint8_t> burst = pipe_.receive(timeout_ms);
        std::optional<PeerPacket> packet = decode_packet(burst);
        if (packet && packet->cmd == lost_reply_) return {};
        return burst;
    }

private:
    PipeTransport& pipe_;
    u8 lost_reply_;
};

class PeerWords : public PipedWalkerTest {
protected:
    PeerOutcome run(PeerCommand command, PeerTransport* transport = nullptr) {
        start_connect(*m);
        PeerSession session(transport ? *transport : walker->pipe, PEER_RANDOM);
        EXPECT_TRUE(session.connect(2000).get());
        PeerOutcome outcome = run_peer_command(session, command, pack()).get();
        walker->run_ms(200);
        return outcome;
    }
};

TEST_F(PeerWords, AReturnWalkWhoseLastAnswerIsLostKeepsWhatItRead) {
    LossyPipe lossy(walker->pipe, ir::cmd::end_walk_reply);
    PeerCommand command;
    command.kind = PeerCommandKind::return_walk;
    PeerOutcome outcome = run(command, &lossy);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.walk_may_have_ended);
    EXPECT_NE(outcome.line.find("the walk may have ended on the walker"), std::string::npos) << outcome.line;
    EXPECT_NE(outcome.line.find("registered walker of ROBIN"), std::string::npos) << outcome.line;
    ASSERT_EQ(outcome.walker_image.size(), EEPROM_SIZE);
    EXPECT_EQ(summarise_walker(outcome.walker_image).owner, "ROBIN");
}

TEST_F(PeerWords, EachCommandSaysWhatTheWalkerShows) {
    struct Case {
        PeerCommandKind kind;
        int number;
        const char* line;
    } cases[] = {
        {PeerCommandKind::gift_item, 2, "gave item gift 2: the walker shows \"A new stamp!\""},
        {PeerCommandKind::gift_special, 0, "gave special gift 0: the walker shows \"A letter came!\""},
        {PeerCommandKind::gift_special, 1, "gave special gift 1: the walker shows the special pal Twinkle"},
        {PeerCommandKind::gift_special, 6, "gave special gift 6: the walker shows the special item Moon Lantern, and all four stamps"},
    };
    for (const Case& c : cases) {
        PeerCommand command;
        command.kind = c.kind;
        command.number = c.number;
        EXPECT_EQ(run(command).line, c.line);
        walker->run_ms(15000);  // the gift screen ends
    }
}

TEST_F(PeerWords, SyncClockSetsAndSaysTheTime) {
    PeerCommand command;
    command.kind = PeerCommandKind::sync_clock;
    command.clock_seconds = 10 * 86400 + 14 * 3600 + 5 * 60 + 9;
    PeerOutcome outcome = run(command);
    EXPECT_EQ(outcome.line, "set the walker's clock to 14:05:09, this computer's local time");
    EXPECT_EQ(m->clock_hour, 0x14);
    EXPECT_EQ(m->clock_minute, 0x05);
}

TEST_F(PeerWords, MotionTestStoresTheLimitsAndStartsTheTest) {
    PeerCommand command;
    command.kind = PeerCommandKind::motion_test;
    command.limits = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    PeerOutcome outcome = run(command);
    EXPECT_TRUE(outcome.ok) << outcome.line;
    EXPECT_EQ(std::vector<u8>(m->eeprom + 0x0008, m->eeprom + 0x0010), command.limits);
}

TEST(PeerText, NamePictureIsDrawnAsThePackDrawsItsOwn) {
    EXPECT_EQ(name_picture(pack().font, "Robin"), bytes_at(pack().image, 0x1250, 320));
}

TEST(PeerText, WalkerClockIsLocalTimeSince2000) {
    EXPECT_EQ(walker_clock_from_unix(946684800, 0), 0u);
    EXPECT_EQ(walker_clock_from_unix(946684800 + 86400, 3600), 86400u + 3600u);
    EXPECT_EQ(time_of_day_words(86400 * 3 + 23 * 3600 + 59 * 60 + 58), "23:59:58");
}

}  // namespace
