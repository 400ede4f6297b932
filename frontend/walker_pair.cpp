/*
 * Lets two machines in one process hear each other by ticking them alternately and carrying the
 * sent bytes across after each tick, then follows one meeting over that link to a sentence saying
 * how it ended. Before a turn the other walker may be steered towards Connect; after it, both
 * walkers' modes are sampled into a Side each. Those two records decide the outcome, which is set
 * once; from then on run() only keeps both walkers going. Both machines' infrared slots stay
 * replaced for as long as the pair exists.
 */
#include "frontend/walker_pair.h"

#include <algorithm>
#include <vector>

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/firmware_tick.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/screen_states.h"
#include "firmware/timing/time_base.h"
#include "frontend/ir_buffers.h"
#include "frontend/walker_summary.h"

namespace {

bool connecting(const Machine& walker) { return read_be16(walker, ram::main_mode) == MODE_CONNECTION; }

// Resetting the counters is enough to empty both directions: nothing is left to send and nothing
// to read.
void drop_bytes_in_flight(Machine& walker) {
    walker.ir_tx_length = 0;
    walker.ir_rx_pos = 0;
    walker.ir_rx_length = 0;
}

std::string owner_of(const Machine& walker) {
    return summarise_walker(std::vector<u8>(walker.eeprom, walker.eeprom + EEPROM_SIZE)).owner;
}

// The name of the pal walking with the walker, when the library knows it.
std::string pal_of(const Machine& walker, const ContentLibrary* library) {
    // The id is stored high byte first: bytes 0x01, 0x02 give 0x0102, which is 258.
    const u16 id = static_cast<u16>(walker.eeprom[walk_data::companion_record] << 8 | walker.eeprom[walk_data::companion_record + 1]);
    const PackCreature* creature = library != nullptr ? library->creature(id) : nullptr;
    return creature != nullptr ? creature->name : std::string();
}

std::string why_not_met(u8 result) {
    switch (result) {
    case IR_RESULT_NOTHING_HEARD: return "the other walker never answered";
    case IR_RESULT_LOST: return "the connection broke off";
    case IR_RESULT_ABORTED: return "they can't meet: one of them isn't registered, or they belong to different groups";
    case IR_RESULT_NO_COMPANION: return "one of them has no pal walking with it: send both on a walk first";
    case IR_RESULT_ALREADY_VISITED: return "these two walkers have met before";
    default: return "the connection ended with result " + std::to_string(result);
    }
}

}  // namespace

// The original slots are copied in the initialiser list, before the body rewires them; copying
// them afterwards would save the buffer functions instead.
WalkerPair::WalkerPair(Machine& first, Machine& second)
    : first_(first),
      second_(second),
      first_slots_{first.services.ir_send, first.services.ir_receive},
      second_slots_{second.services.ir_send, second.services.ir_receive} {
    for (Machine* walker : {&first_, &second_}) {
        wire_ir_to_buffers(*walker);
        drop_bytes_in_flight(*walker);  // what a walker sent before went nowhere
    }
}

WalkerPair::~WalkerPair() {
    first_.services.ir_send = first_slots_.send;
    first_.services.ir_receive = first_slots_.receive;
    second_.services.ir_send = second_slots_.send;
    second_.services.ir_receive = second_slots_.receive;
    drop_bytes_in_flight(first_);
    drop_bytes_in_flight(second_);
}

// A longer request is cut, not split: 25 runs 10, so callers loop. The second walker hears the
// first within the same turn, but its answer waits for the first walker's next one.
void WalkerPair::turn(u32 ms) {
    ms = std::min(ms, TURN_MS);
    firmware_tick(first_, ms);
    give_ir_bytes(second_, take_ir_bytes(first_));
    firmware_tick(second_, ms);
    give_ir_bytes(first_, take_ir_bytes(second_));
}

WalkerMeeting::WalkerMeeting(Machine& own, Machine& other, const ContentLibrary* library, int connect_timeout_ms)
    : own_(own),
      other_(other),
      library_(library),
      pair_(own, other),
      connect_deadline_(own.now + ms_to_ticks(static_cast<u32>(connect_timeout_ms))),
      connect_timeout_ms_(connect_timeout_ms) {}

void WalkerMeeting::run(u32 ms) {
    for (u32 done = 0; done < ms; done += WalkerPair::TURN_MS) {
        // Pressing comes before the turn so that this turn's tick sees the buttons.
        if (!finished()) press_towards_connect(presser_, other_, own_side_.connected && !own_side_.ended);
        // 25 ms runs as turns of 10, 10 and 5.
        pair_.turn(std::min(WalkerPair::TURN_MS, ms - done));
        if (finished()) continue;  // both run on: the visit's screens go on
        // The own walker is watched first, so the other one is already looked at in the turn in
        // which the own connection begins.
        watch(own_, own_side_);
        if (own_side_.connected) watch(other_, other_side_);  // its own connection, begun for this one
        finish_when_done();
    }
}

// A side moves from waiting to connected to ended, at most one step a call, and never back. Later
// connections of the same walker therefore can't change what was recorded.
void WalkerMeeting::watch(Machine& walker, Side& side) {
    if (!side.connected) {
        side.connected = connecting(walker);
        return;
    }
    if (side.ended || connecting(walker)) return;
    side.ended = true;
    // Screen and result are read in the first turn found outside the connection, before the walker
    // runs on and can change them.
    side.visited = screen_state(walker) == screen::peer_visit;
    side.result = ram_read(walker, ram::ir_result);
}

void WalkerMeeting::finish_when_done() {
    MeetingOutcome outcome;
    if (!own_side_.connected) {
        if (own_.now < connect_deadline_) return;
        // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2.
        outcome.words = "Connect wasn't chosen on this walker within " + std::to_string((connect_timeout_ms_ + 999) / 1000) + " s";
    } else if (!own_side_.ended || (other_side_.connected && !other_side_.ended)) {
        // An other side that never connected isn't waited for; once the own connection has ended,
        // that case falls through to the failure words.
        return;
    } else if (own_side_.visited && other_side_.visited) {
        outcome.met = true;
        outcome.words = met_words();
    } else {
        outcome.words = failure_words();
    }
    // The presser isn't called again once an outcome exists, so a button it still holds down has
    // to be released here.
    other_.buttons = 0;
    presser_ = MenuPresser{};
    outcome_ = std::move(outcome);
}

std::string WalkerMeeting::met_words() const {
    const std::string owner = owner_of(other_);
    const std::string their_pal = pal_of(other_, library_);
    const std::string own_pal = pal_of(own_, library_);
    return (owner.empty() ? std::string("its") : owner + "'s") + " " + (their_pal.empty() ? "pal" : their_pal) + " and your " +
           (own_pal.empty() ? "pal" : own_pal) + " visited each other";
}

std::string WalkerMeeting::failure_words() const {
    if (!other_side_.connected) return "the other walker didn't get to Connect (it is busy with another screen)";
    // The own walker's code takes precedence; the other's is used only when the own one is zero.
    const u8 result = own_side_.result != 0 ? own_side_.result : other_side_.result;
    return why_not_met(result);
}

int WalkerMeeting::seconds_left_to_connect() const {
    // The deadline test also keeps the unsigned subtraction below from wrapping.
    if (finished() || own_side_.connected || own_.now >= connect_deadline_) return 0;
    // Rounded up, so a single remaining tick still shows 1 s.
    return static_cast<int>((connect_deadline_ - own_.now + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND);
}

std::string WalkerMeeting::status_line() const {
    if (!own_side_.connected) return "Choose Connect on the walker (" + std::to_string(seconds_left_to_connect()) + " s left)";
    return "Meeting the other walker…";
}

// The mode is tested before each tick, so a walker outside a connection runs no time at all. Steps
// are whole turns: a limit of 25 ms can run 30.
void run_until_connection_ends(Machine& walker, u32 most_ms) {
    for (u32 ms = 0; ms < most_ms && connecting(walker); ms += WalkerPair::TURN_MS) firmware_tick(walker, WalkerPair::TURN_MS);
}
