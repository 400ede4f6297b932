// The peer's fuzz target plays a walker from bytes. These tests record what a real walker in
// this process answers to each command, play the recording back through the target, and
// expect the very outcome of the live run; then they spoil one reply of a recording and expect
// the failure the peer should give.
//
// With STEPWALKER_WRITE_PEER_SEEDS=FOLDER set, every recording played here is also written to
// FOLDER (the fuzzer's seeds in tests/fuzz/corpus/peer_replies come from there).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/infrared/packet_format.h"
#include "firmware/timing/cold_boot.h"
#include "firmware/ui/connect_screen.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/peer_reply_stream.h"
#include "support/golden_frames.h"
#include "support/ir_wiring.h"
#include "support/test_machine.h"

namespace {

// The pipe to a walker in this process, keeping every burst the walker sent.
class RecordingPipe : public WaitingTransport {
public:
    // The pipe is borrowed, so it must outlive this wrapper; record() declares the walker first
    // for that reason.
    explicit RecordingPipe(PipeTransport& pipe) : pipe_(pipe) {}
    void send(const std::vector<u8>& wire_bytes) override { pipe_.send(wire_bytes); }
    u64 clock_ms() override { return pipe_.clock_ms(); }
    // An empty result means nothing arrived, and it is passed on without being recorded. The time
    // stored with a burst is the pipe's clock just after the receive, so the recording keeps the
    // gaps between replies as well as their bytes.
    std::vector<u8> receive(int timeout_ms) override {
        std::vector<u8> burst = pipe_.receive(timeout_ms);
        if (!burst.empty()) bursts.push_back({pipe_.clock_ms(), burst});
        return burst;
    }
    std::vector<WalkerBurst> bursts;

private:
    PipeTransport& pipe_;
};

struct Recording {
    PeerOutcome outcome;
    std::vector<WalkerBurst> bursts;
};

// The command run live against a walker on its Connect screen: the demo walker, or a blank one.
Recording record(u8 command_byte, u8 parameter, bool demo_walker) {
    // The demo image has to be in place before cold_boot, so that the boot starts from it. The
    // walker then runs for 300 ms before the Connect screen is opened, and the machine is reached
    // through walker.machine because ownership has moved.
    auto machine = make_test_machine();
    if (demo_walker) load_demo_walker(*machine);
    cold_boot(*machine);
    PipedWalker walker(std::move(machine));
    walker.run_ms(300);
    start_connect(*walker.machine);
    RecordingPipe pipe(walker.pipe);
    PeerSession peer(pipe, {0x31, 0x41, 0x59, 0x26});
    // The same two bytes go to peer_replies_input later, so the live run and its replay describe
    // the command in the same way.
    PeerCommand command = peer_command_from(command_byte, parameter, build_content_pack().library);
    Recording recording;
    // get() blocks until the command has ended, so the recording is complete when the bursts are
    // moved out on the next line.
    recording.outcome = connect_and_run(peer, std::move(command), build_content_pack(), 5000).get();
    recording.bursts = std::move(pipe.bursts);
    return recording;
}

PeerOutcome replay(const std::vector<u8>& input) { return run_peer_on_replies(input.data(), input.size()); }

// Does nothing unless the environment variable is set. The folder must already exist, and a seed
// of the same name is overwritten. A failed ASSERT_NE leaves only this helper; the calling test
// goes on.
void keep_as_seed(const std::string& name, const std::vector<u8>& input) {
    const char* folder = std::getenv("STEPWALKER_WRITE_PEER_SEEDS");
    if (folder == nullptr) return;
    const std::string path = std::string(folder) + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
}

u8 command_byte(PeerCommandKind kind) { return static_cast<u8>(kind); }

// The name is used as the test's suffix and, after "clean_", as the seed's file name, so it must
// be unique in the table.
struct LiveCase {
    const char* name;
    PeerCommandKind kind;
    u8 parameter;
    bool demo_walker;
};

// Registering is the one case that starts from a blank walker; the other commands run against the
// demo walker.
const LiveCase LIVE_CASES[] = {
    {"register", PeerCommandKind::register_walker, 1, false},
    {"send_walk", PeerCommandKind::send_walk, 0x81, true},
    {"read", PeerCommandKind::read, 0, true},
    {"return_walk", PeerCommandKind::return_walk, 0, true},
    {"gift_item", PeerCommandKind::gift_item, 2, true},
    {"gift_special", PeerCommandKind::gift_special, 5, true},
    {"event", PeerCommandKind::event, 9, true},
    {"sync_clock", PeerCommandKind::sync_clock, 3, true},
    {"factory_test", PeerCommandKind::factory_test, 2, true},
    {"motion_test", PeerCommandKind::motion_test, 0x40, true},
};

class PeerRepliesPlayback : public ::testing::TestWithParam<LiveCase> {};

TEST_P(PeerRepliesPlayback, ARecordedWalkerGivesTheLiveOutcome) {
    const LiveCase& c = GetParam();
    Recording live = record(command_byte(c.kind), c.parameter, c.demo_walker);
    // Without this check, a command that failed the same way live and replayed would still pass
    // the comparisons below.
    EXPECT_TRUE(live.outcome.ok) << live.outcome.line;  // so that the seeds reach each command's end
    std::vector<u8> input = peer_replies_input(command_byte(c.kind), c.parameter, live.bursts);
    PeerOutcome played = replay(input);
    EXPECT_EQ(played.ok, live.outcome.ok);
    EXPECT_EQ(played.line, live.outcome.line);
    EXPECT_EQ(played.walker_image, live.outcome.walker_image);
    keep_as_seed(std::string("clean_") + c.name, input);
}

INSTANTIATE_TEST_SUITE_P(Commands, PeerRepliesPlayback, ::testing::ValuesIn(LIVE_CASES),
                         [](const ::testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });

// ---- one reply of a read spoilt ----

// The first reply with the command `cmd` (a whole packet), replaced by what `spoil` makes of it.
std::vector<WalkerBurst> spoil_first(std::vector<WalkerBurst> bursts, u8 cmd,
                                     const std::function<std::vector<u8>(const PeerPacket&, const std::vector<u8>&)>& spoil) {
    // The bursts come in by value, so the caller's recording stays whole for the next case. Bursts
    // that don't decode as a packet are skipped, and the replaced burst keeps its recorded time.
    // Later replies with the same command are left alone.
    for (WalkerBurst& burst : bursts) {
        std::optional<PeerPacket> packet = decode_packet(burst.wire_bytes);
        if (!packet || packet->cmd != cmd) continue;
        burst.wire_bytes = spoil(*packet, burst.wire_bytes);
        return bursts;
    }
    // ADD_FAILURE marks the test as failed without returning, which lets this non-void function
    // hand back the unspoilt bursts.
    ADD_FAILURE() << "no reply " << int{cmd} << " to spoil";
    return bursts;
}

// Encodes the packet afresh with the original's extra byte and connection id, so the peer meets a
// well-formed packet whose command or payload is wrong, not a damaged one.
std::vector<u8> resealed(u8 cmd, const PeerPacket& packet, std::vector<u8> payload) {
    return encode_packet(cmd, packet.extra, packet.conn_id, payload);
}

// line_start is a borrowed pointer, in some cases into a local string of the test, so those
// strings must outlive the table.
struct SpoiltCase {
    const char* name;
    u8 reply;
    std::function<std::vector<u8>(const PeerPacket&, const std::vector<u8>&)> spoil;
    bool ok;
    const char* line_start;
};

TEST(PeerRepliesPlayback, ASpoiltReplyGivesItsFailure) {
    const Recording read = record(command_byte(PeerCommandKind::read), 0, true);
    // Every case below is made from this one recording, so the test stops here if the live read
    // failed.
    ASSERT_TRUE(read.outcome.ok) << read.outcome.line;
    // Three different spoilt replies share this line: the peer reports that no fitting reply came,
    // not what was wrong with it.
    const std::string read_fails = "read: no fitting reply to a read of the EEPROM (0x0C)";
    const SpoiltCase cases[] = {
        {"read_reply_cut_off", ir::cmd::read_reply,
         [](const PeerPacket&, const std::vector<u8>& wire) { return std::vector<u8>(wire.begin(), wire.begin() + 40); }, false,
         read_fails.c_str()},
        {"read_reply_of_the_wrong_command", ir::cmd::read_reply,
         [](const PeerPacket& packet, const std::vector<u8>&) { return resealed(ir::cmd::write_ack, packet, packet.payload); },
         false, read_fails.c_str()},
        {"read_reply_shorter_than_asked", ir::cmd::read_reply,
         [](const PeerPacket& packet, const std::vector<u8>&) {
             // One byte fewer than the walker sent, in a packet that is otherwise consistent, so
             // only the comparison with the length asked for can reject it.
             return resealed(packet.cmd, packet, std::vector<u8>(packet.payload.begin(), packet.payload.end() - 1));
         },
         false, read_fails.c_str()},
        {"identity_reply_of_136_bytes", ir::cmd::identity_reply,
         [](const PeerPacket& packet, const std::vector<u8>&) {
             // Padding fills the payload to its capacity. The read must still succeed with the
             // live run's line, which shows that extra identity bytes are tolerated up to that
             // limit.
             std::vector<u8> payload = packet.payload;
             payload.resize(ir::PAYLOAD_CAPACITY, 0x5C);
             return resealed(packet.cmd, packet, payload);
         },
         true, read.outcome.line.c_str()},
        {"identity_reply_of_137_bytes", ir::cmd::identity_reply,
         [](const PeerPacket& packet, const std::vector<u8>&) {
             // The same full packet as in the case before, with one raw byte added after encoding.
             // The two cases sit on either side of the size limit, so a limit off by one fails one
             // of them.
             std::vector<u8> payload = packet.payload;
             payload.resize(ir::PAYLOAD_CAPACITY, 0x5C);
             std::vector<u8> wire = resealed(packet.cmd, packet, payload);
             wire.push_back(0x5C);
             return wire;
         },
         false, "read: no fitting reply to the identity request (0x20)"},
    };
    for (const SpoiltCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> input = peer_replies_input(command_byte(PeerCommandKind::read), 0, spoil_first(read.bursts, c.reply, c.spoil));
        PeerOutcome played = replay(input);
        EXPECT_EQ(played.ok, c.ok);
        // Searching backwards from position 0 can match only at the start, so 0 means that the
        // line begins with line_start; a match further in gives npos.
        EXPECT_EQ(played.line.rfind(c.line_start, 0), 0u) << played.line;
        keep_as_seed(c.name, input);
    }
}

}  // namespace
