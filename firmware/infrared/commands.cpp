/*
 * Acts on one received infrared packet according to its command code, extra byte and payload
 * length. ir_dispatch sends the handshake codes to the link-state handlers, the codes of a
 * walker-to-walker exchange to exchange_command, and the rest to dispatch_peer_command. Requests
 * and replies share one packet buffer, so a handler must take what it needs from the payload
 * before it writes reply data or calls reply. Resets, walk changes and new motion limits are
 * acknowledged here, while the action itself is only recorded in ir_pending.
 */
#include "firmware/infrared/commands.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/infrared/connection_end.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/infrared/packets.h"
#include "firmware/infrared/special_commands.h"
#include "firmware/infrared/walker_exchange.h"
#include "firmware/journal/walk_data.h"
#include "firmware/timing/step_detection.h"
#include "firmware/timing/time_base.h"

namespace {

constexpr u16 PAYLOAD = ram::ir_payload;
constexpr u16 PEER_RECORD_LENGTH = 104;
constexpr u8 PEER_DAY_START = 91;  // bits 3–7: the hour the walker's day starts
constexpr u8 PEER_CLOCK = 96;      // u32 BE seconds, 0 for none
// 24 hours shifted left by three: the largest value accepted, 191, gives hour 23.
constexpr u8 DAY_START_LIMIT = 192;
constexpr u8 READ_LIMIT = 128;
constexpr u16 WATTS_COPY = 0xCE8A;   // EEPROM: the watts as a peer reads them
// The four step bytes fill offsets 100 to 103, the end of the 104-byte record.
constexpr u8 IDENTITY_STEPS_OFFSET = 100;

u8 payload(const Machine& machine, u16 i) { return ram_read(machine, static_cast<u16>(PAYLOAD + i)); }

// Data to be sent must already lie at PAYLOAD; with the default length of 0 the reply has no
// payload.
void reply(Machine& machine, u8 cmd, u8 extra = ir::EXTRA_USUAL, u8 length = 0) { ir_send_packet(machine, length, cmd, extra); }

void set_pending(Machine& machine, u8 action) { device_write(machine, ram::ir_pending, action); }

void copy_ram(Machine& machine, u16 to, u16 from, u16 count) {
    for (u16 i = 0; i < count; ++i)
        device_write(machine, static_cast<u16>(to + i), ram_read(machine, static_cast<u16>(from + i)));
}

// ---- the handshake ----

using ReceivedId = u8[4];

void take_received_id(const Machine& machine, ReceivedId id) {
    for (u16 i = 0; i < 4; ++i) id[i] = ram_read(machine, static_cast<u16>(ram::ir_packet + ir::OFFSET_CONN_ID + i));
}

// XOR gives both sides the same id whichever one computes it: own 0x5A with received 0x0F and own
// 0x0F with received 0x5A both make 0x55. It starts from ir_random, not from the current id, so
// calling it again with the same value changes nothing.
void xor_conn_id_with(Machine& machine, const ReceivedId other) {
    for (u16 i = 0; i < 4; ++i)
        device_write(machine, static_cast<u16>(ram::ir_conn_id + i),
                     static_cast<u8>(ram_read(machine, static_cast<u16>(ram::ir_random + i)) ^ other[i]));
}

void on_request(Machine& machine, u8 extra) {
    if (extra != 1 && extra != 2) {
        end_connection_with(machine, IR_RESULT_ABORTED);
        return;
    }
    u8 state = ram_read(machine, ram::ir_link_state);
    if (state == LINK_ADVERTISING) {
        ReceivedId requester;
        take_received_id(machine, requester);  // the answer is built over the request
        device_write(machine, ram::ir_link_state, LINK_RESPONDER);
        reply(machine, ir::cmd::answer);  // still carries this walker's random value
        // The id may change only after the answer has gone out. Had the requester received the
        // combined value, its own XOR would cancel its half and leave the two sides with different
        // ids.
        xor_conn_id_with(machine, requester);
    } else if (state >= LINK_REQUEST_SENT && state <= LINK_INITIATOR) {
        // Both sides asked at once: each goes back to advertising after its own random wait.
        ir_advertise(machine);
        write_be16(machine, ram::ir_last_rx, connection_time(machine));
    }
}

void on_answer(Machine& machine, u8 extra) {
    if (extra != ir::EXTRA_USUAL) {
        end_connection_with(machine, IR_RESULT_ABORTED);
        return;
    }
    // An answer arriving in a later link state is dropped, so it can neither replace the agreed id
    // nor begin the exchange a second time.
    if (ram_read(machine, ram::ir_link_state) > LINK_REQUEST_SENT) return;
    ReceivedId responder;
    take_received_id(machine, responder);
    xor_conn_id_with(machine, responder);
    device_write(machine, ram::ir_link_state, LINK_INITIATOR);
    exchange_begin(machine);
}

// ---- EEPROM and RAM ----

void write_page(Machine& machine, u8 cmd, u8 extra, u8 length) {
    u16 page = PAYLOAD;
    // A full-length payload is the page itself and is written straight from the packet; any other
    // length marks packed data, which is expanded into its own buffer first.
    if (length != ir::PAGE_LENGTH) {
        ir_unpack(machine);
        page = ram::ir_unpacked_page;
    }
    ram_to_eeprom_page(machine, static_cast<u16>(extra * 256 + cmd), page);
    reply(machine, ir::cmd::write_ack, extra);
}

void write_bytes(Machine& machine, u8 cmd, u8 extra, u8 length) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    // Only bit 7 of the command enters the address, choosing the lower or upper half of the
    // 256-byte block that extra names: extra 0x12 with bit 7 set starts at 0x1280.
    u16 start = static_cast<u16>(extra * 256 + (cmd & 0x80));
    for (u16 i = 0; i < length; ++i) eeprom_write_byte(machine, static_cast<u16>(start + i), payload(machine, i));
    reply(machine, ir::cmd::write_ack, extra);
}

// Writes outside device RAM are lost in device_write.
void write_ram(Machine& machine, u8 extra, u8 length) {
    if (length >= 2) {
        // Extra is the high address byte and the first payload byte the low one, so a length of 5
        // carries four data bytes: extra 0xF7 and first byte 0x80 fill 0xF780 to 0xF783. With
        // fewer than two bytes nothing is written, but the reply still goes out.
        u16 start = static_cast<u16>(extra * 256 + payload(machine, 0));
        for (u16 i = 0; i + 1 < length; ++i)
            device_write(machine, static_cast<u16>(start + i), payload(machine, static_cast<u16>(i + 1)));
    }
    reply(machine, ir::cmd::write_ram, extra);
}

void write_eeprom(Machine& machine, u8 extra, u8 length) {
    if (length == 0) return;  // nothing to say where: ignored
    // The check for zero also keeps length - 1 from wrapping to 65535. A length of 1 gives an
    // address without data and is still acknowledged.
    ram_to_eeprom(machine, static_cast<u16>(extra * 256 + payload(machine, 0)), PAYLOAD + 1, static_cast<u16>(length - 1));
    reply(machine, ir::cmd::write_ack, extra);
}

void read_eeprom(Machine& machine) {
    u8 count = payload(machine, 2);
    if (count > READ_LIMIT) return;  // more than a packet holds: ignored
    // The data lands on top of the request, so count and address are taken out beforehand. Payload
    // bytes 0x12, 0x34, 16 read 16 bytes from 0x1234.
    eeprom_to_ram(machine, static_cast<u16>(payload(machine, 0) * 256 + payload(machine, 1)), PAYLOAD, count);
    reply(machine, ir::cmd::read_reply, ir::EXTRA_USUAL, count);
}

void read_identity(Machine& machine) {
    read_redundant_record(machine, IDENTITY_RECORD, PAYLOAD);
    // The stored record's step count is replaced by the live one before identity_copy is filled,
    // so the copy in RAM matches what the peer is sent.
    copy_ram(machine, PAYLOAD + IDENTITY_STEPS_OFFSET, ram::lifetime_steps, 4);
    save_status_block(machine);
    ram_to_eeprom(machine, WATTS_COPY, ram::watts, 2);
    copy_ram(machine, ram::identity_copy, PAYLOAD, PEER_RECORD_LENGTH);
    reply(machine, ir::cmd::identity_reply, ir::EXTRA_USUAL, PEER_RECORD_LENGTH);
}

// Both kinds of reset get the same reply code; only the command left in ir_pending tells them
// apart.
void read_owner_for_reset(Machine& machine, u8 cmd) {
    read_redundant_record(machine, IDENTITY_IMAGE_RECORD, PAYLOAD);
    reply(machine, ir::cmd::full_reset, ir::EXTRA_USUAL, static_cast<u8>(IDENTITY_IMAGE_RECORD.length));
    set_pending(machine, cmd);
}

void take_peer_record(Machine& machine, u8 cmd) {
    load_peer_record(machine);
    save_status_block(machine);
    reply(machine, static_cast<u8>(cmd + 2));
}

// The identity goes to identity_copy in RAM and not to the peer: this reply has no payload.
void take_peer_record_and_identity(Machine& machine) {
    load_peer_record(machine);
    read_redundant_record(machine, IDENTITY_RECORD, ram::identity_copy);
    reply(machine, ir::cmd::peer_record_with_identity_reply);
}

void reply_and_leave_pending(Machine& machine, u8 reply_cmd, u8 action) {
    reply(machine, reply_cmd);
    set_pending(machine, action);
}

void set_motion_limits(Machine& machine, u8 extra, u8 length) {
    // A malformed request gets no reply and leaves the stored limits alone.
    if (extra != 1 || length != 8) return;
    ram_to_eeprom(machine, MOTION_TEST_LIMITS, PAYLOAD, 8);
    reply_and_leave_pending(machine, ir::cmd::motion_limits, ir::cmd::motion_limits);
}

bool in_range(u8 cmd, u8 first, u8 last) { return cmd >= first && cmd <= last; }

// The commands of a peer that registers a walker and sends it walks, gifts and settings.
void dispatch_peer_command(Machine& machine, u8 cmd, u8 extra, u8 length) {
    namespace c = ir::cmd;
    switch (cmd) {
    case c::write_page:
    case c::write_page | 0x80: write_page(machine, cmd, extra, length); return;
    case c::write_bytes:
    case c::write_bytes | 0x80: write_bytes(machine, cmd, extra, length); return;
    case c::write_ram: write_ram(machine, extra, length); return;
    case c::write_eeprom: write_eeprom(machine, extra, length); return;
    case c::read_eeprom: read_eeprom(machine); return;
    case c::exchange_refused: end_connection_with(machine, IR_RESULT_ALREADY_VISITED); return;
    case c::read_identity: read_identity(machine); return;
    case c::ping: reply(machine, c::ping_reply); return;
    case c::full_reset:
    case c::partial_reset: read_owner_for_reset(machine, cmd); return;
    case c::peer_record_a:
    case c::peer_record_b:
    case c::peer_record_c: take_peer_record(machine, cmd); return;
    case c::abort_a:
    case c::abort_b:
    case c::abort_c:
    case c::abort_d:
    case c::abort_e: end_connection_with(machine, IR_RESULT_ABORTED); return;
    case c::start_walk: reply_and_leave_pending(machine, c::start_walk, c::start_walk); return;
    case c::end_walk:
        reply_and_leave_pending(machine, c::end_walk_reply, c::end_walk);
        // Ending a walk closes the connection right after the reply, with the action already
        // pending; start_walk and clear_walk leave the connection open.
        end_connection(machine);
        return;
    case c::start_walk_clearing_specials:
        reply_and_leave_pending(machine, c::start_walk_clearing_specials, c::start_walk_clearing_specials);
        end_connection(machine);
        return;
    case c::peer_record_with_identity: take_peer_record_and_identity(machine); return;
    case c::clear_walk: reply_and_leave_pending(machine, c::clear_walk_reply, c::clear_walk); return;
    case c::refuse_a:
    case c::refuse_b:
        reply(machine, cmd);
        end_connection_with(machine, IR_RESULT_REFUSED);
        return;
    case c::factory_setup: factory_setup(machine); return;
    case c::end: end_connection(machine); return;
    case c::motion_limits: set_motion_limits(machine, extra, length); return;
    default: break;
    }
    // The ranges are tried only after the switch, so a code with its own case never reaches them.
    if (in_range(cmd, c::event_offer_first, c::event_offer_last)) special_event_offer(machine, cmd);
    else if (in_range(cmd, c::gift_flag_first, c::gift_flag_last)) gift_flag(machine, cmd);
    else if (in_range(cmd, c::special_gift_first, c::special_gift_last) ||
             in_range(cmd, c::special_gift_full_first, c::special_gift_full_last))
        special_gift(machine, cmd);
    // every other code is ignored
}

}  // namespace

void load_peer_record(Machine& machine) {
    copy_ram(machine, ram::peer_record, PAYLOAD, PEER_RECORD_LENGTH);
    u8 day_start = payload(machine, PEER_DAY_START);
    // The hour sits in the top five bits and is stored as BCD: 168 gives 21, kept as 0x21. A value
    // of 192 or more leaves the previous hour in place.
    if (day_start < DAY_START_LIMIT) device_write(machine, ram::day_start_hour, to_bcd(static_cast<u8>(day_start >> 3)));
    u32 seconds = read_be32(machine, PAYLOAD + PEER_CLOCK);
    // A zero clock field means the peer sent no time, so the walker's clock keeps running
    // untouched.
    if (seconds != 0) {
        write_be32(machine, ram::clock_seconds, seconds);
        set_clock(machine, seconds);
    }
}

void ir_dispatch(Machine& machine, u8 cmd, u8 extra, u8 length) {
    namespace c = ir::cmd;
    switch (cmd) {
    case c::request: on_request(machine, extra); return;
    case c::answer: on_answer(machine, extra); return;
    // Acknowledgements and read replies answer requests this walker made itself, so they belong to
    // the exchange and not to the peer commands.
    case c::write_ack:
    case c::read_reply:
    case c::exchange_identity:
    case c::exchange_identity_reply:
    case c::exchange_summary:
    case c::exchange_done: exchange_command(machine, cmd, extra, length); return;
    default: dispatch_peer_command(machine, cmd, extra, length); return;
    }
}
