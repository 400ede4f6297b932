/*
 * Runs the visit between two walkers over infrared, from the identity packets to the present shown
 * afterwards. Once both identity checks pass, the initiator pushes its data with write packets and
 * then pulls the partner's with read requests, the answer to one block starting the next.
 * Summaries follow, then 0x16 in both directions, whose pending action is exchange_result. Between
 * packets the state lives in RAM, in the transfer record and the responder bit. The payload area,
 * the scratch area and the result buffers are reused from step to step, so loads and stores must
 * keep their order.
 */
#include "firmware/infrared/walker_exchange.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/infrared/connection_end.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/infrared/packets.h"
#include "firmware/journal/event_journal.h"
#include "firmware/journal/walk_data.h"
#include "firmware/state/screen_states.h"
#include "firmware/state/watts.h"

namespace {

// Received bytes are read here and answers are built here too, so whatever a handler needs from a
// packet must be used or saved before its answer is prepared.
constexpr u16 PAYLOAD = ram::ir_payload;
constexpr u16 IDENTITY_LENGTH = 104;
constexpr u8 ROLE_RESPONDER = peer_visit_ram::RESPONDER;  // screen_sub bit 0 while the exchange runs

// Identity record bytes the check looks at.
constexpr u16 IDENTITY_FLAGS = 91;   // bit 0 registered, bit 1 a companion walks
constexpr u16 IDENTITY_KIND = 92;    // walkers meet only walkers with the same value
constexpr u16 IDENTITY_MUST_BE_ZERO = 94;
constexpr u16 IDENTITY_OWNER = 16;   // bytes 16–55: what a partner history record holds at 8–47
constexpr u16 OWNER_LENGTH = 40;
constexpr u16 HISTORY_OWNER = 8;
constexpr u16 HISTORY_COMPARED = ram::ir_unpacked_page;  // 0xF956
constexpr u8 HISTORY_RECORDS = 10;

// ir_transfer (RAM 0xF8C5–0xF8CC), big-endian fields.
constexpr u16 TRANSFER_PHASE = ram::ir_transfer;
constexpr u16 TRANSFER_REMAINING = ram::ir_transfer + 1;
constexpr u16 TRANSFER_SOURCE = ram::ir_transfer + 3;
constexpr u16 TRANSFER_DESTINATION = ram::ir_transfer + 5;
constexpr u16 TRANSFER_COUNT = ram::ir_transfer + 7;
constexpr u16 BLOCK_LIMIT = 128;

// One leg of the transfer. In a write phase the source lies in this walker's EEPROM and the
// destination in the partner's; in a read phase it is the reverse. Entry 0 moves nothing.
struct Phase {
    u16 length, source, destination;
};
// Phases 1, 3, 5 write this walker's data into the partner; 2, 4, 6 read the partner's.
constexpr Phase PHASES[7] = {
    {0, 0, 0},
    {0x180, 0x91BE, 0xF400},  // the companion's two walking pictures
    {0x180, 0x91BE, 0xF400},
    {0x140, 0x993E, 0xF580},  // its name
    {0x140, 0x993E, 0xF580},
    {0x224, 0xCC00, 0xDC00},  // the visit record
    {0x224, 0xCC00, 0xDC00},
};
bool is_write_phase(u8 phase) { return phase == 1 || phase == 3 || phase == 5; }
bool is_read_phase(u8 phase) { return phase == 2 || phase == 4 || phase == 6; }

// Summary (56 bytes): sent with 0x14, stored by the receiver at EEPROM 0xF6C0.
constexpr u16 SUMMARY_STORED = 0xF6C0;
constexpr u16 SUMMARY_LENGTH = 56;
constexpr u16 ROUTE_HEAD = ram::ir_unpacked_page;  // route block bytes 0–15 while building it
constexpr u16 SUMMARY_IDENTITY = ram::identity_copy;

// The result at the connection end.
constexpr u16 RESULT_SUMMARY = 0xF9AE;  // the peer's summary, second copy
constexpr u16 RESULT_SLOTS = 0xF9E6;    // the ten received-item slots
// Shares its address with RESULT_SLOTS, so the changed slots must be back in the EEPROM before the
// entry is filled.
constexpr u16 RESULT_ENTRY = 0xF9E6;    // later: the journal entry buffer
constexpr u16 SCRATCH = ram::image_scratch;
constexpr u16 RECEIVED_SLOTS_LENGTH = 40;
constexpr u8 RECEIVED_SLOT_COUNT = 10;
constexpr u16 VISIT_RECEIVED = 0xDC00;
constexpr u8 GIFT_KIND_FIRST = 44;  // peer_visit's kinds 44–48 for tiers 0–4

u8 payload(const Machine& machine, u16 i) { return ram_read(machine, static_cast<u16>(PAYLOAD + i)); }

// The destination comes before the source; the copy_ram of event_journal.cpp takes them the other
// way round.
void copy_ram(Machine& machine, u16 to, u16 from, u16 count) {
    for (u16 i = 0; i < count; ++i)
        device_write(machine, static_cast<u16>(to + i), ram_read(machine, static_cast<u16>(from + i)));
}

// on_summary and on_done serve both sides and use this bit to tell which answer is due.
bool is_responder(const Machine& machine) { return ram_bit(machine, peer_visit_ram::flags, ROLE_RESPONDER); }

void end_with(Machine& machine, u8 result) { end_connection_with(machine, result); }

// ---- exchange_check ----

// 0 allowed, 3 incompatible, 4 no companion walks here, 5 the peer visited before (0x1C sent).
u8 exchange_check(Machine& machine, bool send_identity) {
    // The peer's record leaves the payload area first, because the next line loads this walker's
    // own record over it. The own record then stays there as the ready payload of an identity
    // reply.
    copy_ram(machine, ram::peer_record, PAYLOAD, IDENTITY_LENGTH);
    read_redundant_record(machine, IDENTITY_RECORD, PAYLOAD);
    u8 own_flags = payload(machine, IDENTITY_FLAGS);
    u8 peer_flags = ram_read(machine, ram::peer_record + IDENTITY_FLAGS);
    // Companions are judged differently for the two sides. If this walker has flags 0x01 and the
    // peer 0x03, the result here is "no companion", while the peer, seeing the flags the other way
    // round, finds the pair incompatible.
    bool compatible = (own_flags & 0x01) != 0 && (peer_flags & 0x03) == 0x03 &&
                      payload(machine, IDENTITY_KIND) == ram_read(machine, ram::peer_record + IDENTITY_KIND) &&
                      ram_read(machine, ram::peer_record + IDENTITY_MUST_BE_ZERO) == 0;
    u8 result = !compatible ? IR_RESULT_ABORTED : (own_flags & 0x02) == 0 ? IR_RESULT_NO_COMPANION : 0;
    if (result == 0) {
        // The peer is turned away when its 40 owner bytes equal those of one of the ten kept
        // records. The refusal packet then goes out in place of an identity, whatever
        // send_identity says.
        for (u16 k = 0; k < HISTORY_RECORDS; ++k) {
            eeprom_to_ram(machine, static_cast<u16>(walk_data::partner_history + walk_data::partner_record_length * k + HISTORY_OWNER),
                          HISTORY_COMPARED, OWNER_LENGTH);
            bool same = true;
            for (u16 i = 0; i < OWNER_LENGTH && same; ++i)
                same = ram_read(machine, static_cast<u16>(HISTORY_COMPARED + i)) ==
                       ram_read(machine, static_cast<u16>(ram::peer_record + IDENTITY_OWNER + i));
            if (same) {
                ir_send_packet(machine, 0, ir::cmd::exchange_refused, ir::EXTRA_USUAL);
                return IR_RESULT_ALREADY_VISITED;
            }
        }
        return 0;
    }
    // Reached when the check failed: the responder still sends its identity, so the initiator has
    // a record to run its own check on.
    if (send_identity) ir_send_packet(machine, IDENTITY_LENGTH, ir::cmd::exchange_identity_reply, ir::EXTRA_USUAL);
    return result;
}

// ---- the transfers ----

u8 transfer_phase(const Machine& machine) { return ram_read(machine, TRANSFER_PHASE); }
u16 remaining(const Machine& machine) { return read_be16(machine, TRANSFER_REMAINING); }

// Sets up a phase from its table entry but sends nothing. The caller follows with send_next_block
// for a write phase or request_next_block for a read phase.
void load_phase(Machine& machine, u8 phase) {
    device_write(machine, TRANSFER_PHASE, phase);
    write_be16(machine, TRANSFER_REMAINING, PHASES[phase].length);
    write_be16(machine, TRANSFER_SOURCE, PHASES[phase].source);
    write_be16(machine, TRANSFER_DESTINATION, PHASES[phase].destination);
    device_write(machine, TRANSFER_COUNT, 0);
}

// Moves both addresses forward and the remaining count down by the same amount. moved must not
// exceed what remains, or the 16-bit count wraps; next_block_length and the length test in
// on_read_reply see to that.
void advance_transfer(Machine& machine, u16 moved) {
    write_be16(machine, TRANSFER_SOURCE, static_cast<u16>(read_be16(machine, TRANSFER_SOURCE) + moved));
    write_be16(machine, TRANSFER_DESTINATION, static_cast<u16>(read_be16(machine, TRANSFER_DESTINATION) + moved));
    write_be16(machine, TRANSFER_REMAINING, static_cast<u16>(remaining(machine) - moved));
    device_write(machine, TRANSFER_COUNT, static_cast<u8>(ram_read(machine, TRANSFER_COUNT) + 1));
}

// The 548 bytes of the visit record, for example, go as four blocks of 128 and one of 36.
u16 next_block_length(const Machine& machine) {
    u16 left = remaining(machine);
    return left < BLOCK_LIMIT ? left : BLOCK_LIMIT;
}

// A write of the next block: cmd picks the half-page (0x02 lower, 0x82 upper), extra the page.
void send_next_block(Machine& machine) {
    u16 n = next_block_length(machine);
    u16 source = read_be16(machine, TRANSFER_SOURCE);
    u16 destination = read_be16(machine, TRANSFER_DESTINATION);
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    if (n == 0) device_write(machine, PAYLOAD, 0);
    for (u16 i = 0; i < n; ++i)
        device_write(machine, static_cast<u16>(PAYLOAD + i), eeprom_read_byte(machine, static_cast<u16>(source + i)));
    // Destinations start on multiples of 128, so no block crosses a half-page. The name goes to
    // 0xF580 (command 0x82, page 0xF5), 0xF600 (0x02, page 0xF6) and, with its last 64 bytes,
    // 0xF680 (0x82, page 0xF6).
    u8 cmd = static_cast<u8>((destination & 0x80) | ir::cmd::write_bytes);
    ir_send_packet(machine, static_cast<u8>(n), cmd, static_cast<u8>(destination >> 8));
    // The record moves on at sending, not at the acknowledgement. A remaining count of 0 in
    // on_write_acknowledged therefore means that the phase's last block has been answered.
    advance_transfer(machine, n);
}

// The payload is the source address, high byte first, and the length: 0x91, 0xBE, 0x80 for the
// first request of phase 2. Nothing is advanced here; on_read_reply does it by the length that
// arrived.
void request_next_block(Machine& machine) {
    u16 source = read_be16(machine, TRANSFER_SOURCE);
    device_write(machine, PAYLOAD + 0, static_cast<u8>(source >> 8));
    device_write(machine, PAYLOAD + 1, static_cast<u8>(source));
    device_write(machine, PAYLOAD + 2, static_cast<u8>(next_block_length(machine)));
    ir_send_packet(machine, 3, ir::cmd::read_eeprom, ir::EXTRA_USUAL);
}

// Builds the summary directly in the payload area from the step counters, the identity record and
// the route block. combined_steps, fill_visit_entry and exchange_result read it by fixed offsets,
// so a change of layout must reach them too.
void send_summary(Machine& machine) {
    copy_ram(machine, PAYLOAD + 0, ram::today_steps, 4);
    copy_ram(machine, PAYLOAD + 4, ram::event_steps, 2);
    device_write(machine, PAYLOAD + 6, 0);
    device_write(machine, PAYLOAD + 7, 0);
    eeprom_to_ram(machine, walk_data::route_block, ROUTE_HEAD, 16);
    read_redundant_record(machine, IDENTITY_RECORD, SUMMARY_IDENTITY);
    copy_ram(machine, PAYLOAD + 8, SUMMARY_IDENTITY + 0, 4);
    copy_ram(machine, PAYLOAD + 12, SUMMARY_IDENTITY + 8, 2);
    copy_ram(machine, PAYLOAD + 14, ROUTE_HEAD + 0, 2);
    eeprom_to_ram(machine, static_cast<u16>(walk_data::route_block + 16), PAYLOAD + 16, 22);
    copy_ram(machine, PAYLOAD + 38, SUMMARY_IDENTITY + 72, 16);
    u8 byte13 = ram_read(machine, ROUTE_HEAD + 13);
    u8 byte14 = ram_read(machine, ROUTE_HEAD + 14);
    // Bits 0–6 of route byte 13 keep their place and bit 1 of byte 14 moves up to bit 7. Bytes
    // 0x05 and 0x03 give 0x85 here and 0x01 in byte 55.
    device_write(machine, PAYLOAD + 54, static_cast<u8>((byte13 & 0x7F) | ((byte14 & 0x02) << 6)));
    device_write(machine, PAYLOAD + 55, static_cast<u8>(byte14 & 0x01));
    ir_send_packet(machine, static_cast<u8>(SUMMARY_LENGTH), ir::cmd::exchange_summary, ir::EXTRA_USUAL);
}

// ---- the initiator's answers ----

void on_identity(Machine& machine) {  // responder
    set_ram_bits(machine, peer_visit_ram::flags, ROLE_RESPONDER);
    u8 result = exchange_check(machine, true);
    if (result == 0)
        ir_send_packet(machine, IDENTITY_LENGTH, ir::cmd::exchange_identity_reply, ir::EXTRA_USUAL);
    else
        end_with(machine, result);
}

void on_identity_reply(Machine& machine) {  // initiator
    u8 result = exchange_check(machine, false);
    if (result != 0) {
        end_with(machine, result);
        return;
    }
    load_phase(machine, 1);
    send_next_block(machine);
}

// Acknowledgements outside phases 1, 3 and 5 are ignored. A finished phase leads to the one two
// higher, except that 5 leads to 2, where the initiator turns from writing to reading.
void on_write_acknowledged(Machine& machine) {
    u8 phase = transfer_phase(machine);
    if (!is_write_phase(phase)) return;
    if (remaining(machine) != 0) {
        send_next_block(machine);
    } else if (phase == 5) {
        load_phase(machine, 2);
        request_next_block(machine);
    } else {
        load_phase(machine, static_cast<u8>(phase + 2));
        send_next_block(machine);
    }
}

// A block of a read phase arrives. An answer longer than what is left is not ours: dropped.
void on_read_reply(Machine& machine, u8 length) {
    u8 phase = transfer_phase(machine);
    if (!is_read_phase(phase) || length > remaining(machine)) return;
    // Decided before advance_transfer lowers the remaining count that it compares with.
    bool last = length == remaining(machine);
    ram_to_eeprom(machine, read_be16(machine, TRANSFER_DESTINATION), PAYLOAD, length);
    advance_transfer(machine, length);
    if (!last) {
        request_next_block(machine);
    } else if (phase == 6) {
        send_summary(machine);
    } else {
        load_phase(machine, static_cast<u8>(phase + 2));
        request_next_block(machine);
    }
}

void on_summary(Machine& machine) {
    // Stored before anything is sent, since send_summary overwrites the payload area. The
    // initiator's summary arrives first; the responder answers with its own, and the initiator
    // closes with 0x16.
    ram_to_eeprom(machine, SUMMARY_STORED, PAYLOAD, SUMMARY_LENGTH);
    if (is_responder(machine))
        send_summary(machine);
    else
        ir_send_packet(machine, 0, ir::cmd::exchange_done, ir::EXTRA_USUAL);
}

void on_done(Machine& machine) {
    // The responder returns the 0x16 so that the initiator passes through here as well. The
    // pending command is set before the connection ends, because the end acts on it.
    if (is_responder(machine)) ir_send_packet(machine, 0, ir::cmd::exchange_done, ir::EXTRA_USUAL);
    device_write(machine, ram::ir_pending, ir::cmd::exchange_done);
    end_connection(machine);
}

// ---- the result ----

void load_at(Machine& machine, u16 eeprom, u16 ram, u16 count) {
    write_be16(machine, ram::transfer_end, static_cast<u16>(ram + count));
    eeprom_to_ram(machine, eeprom, ram, count);
}

// Both walkers' steps: today's plus ten times the event steps (16 bits), in 32 bits.
u32 combined_steps(const Machine& machine, u16 summary) {
    // With 2000 and 3000 steps today and 20 and 30 event steps the total is 5000 + 50 × 10 = 5500.
    // Swapping the two walkers gives the same sum.
    u16 events = static_cast<u16>(read_be16(machine, ram::event_steps) + read_be16(machine, static_cast<u16>(summary + 4)));
    return read_be32(machine, ram::today_steps) + read_be32(machine, summary) + static_cast<u16>(events * 10u);
}

// A lower tier stands for more steps. The bounds 20000, 10000, 5000 and 2500 belong to the better
// tier, so 5500 gives 2 and exactly 2500 gives 3.
u8 tier_of(u32 steps) {
    if (steps > 19999) return 0;
    if (steps > 9999) return 1;
    if (steps > 4999) return 2;
    if (steps >= 2500) return 3;
    return 4;
}

// One watt for each full 200 steps, kept within 1 and 99: 5500 steps give 27, and 19800 or more
// give 99.
u8 watts_present(u32 steps) {
    if (steps < 200) return 1;
    u32 capped = steps > 20000 ? 20000 : steps;
    return static_cast<u8>(capped / 200 > 99 ? 99 : capped / 200);
}

// Searches the RAM copy at RESULT_SLOTS, which must be loaded beforehand. The result −1 means that
// all ten are taken, and exchange_result then gives watts.
int first_free_slot(const Machine& machine) {
    for (u16 k = 0; k < RECEIVED_SLOT_COUNT; ++k)
        if (!slot_in_use(machine, static_cast<u16>(RESULT_SLOTS + walk_data::item_slot_length * k))) return k;
    return -1;
}

// Ten records of 548 bytes, newest first: each moves one down, the oldest is lost, and the
// visit record just received becomes the newest.
void shift_partner_history(Machine& machine) {
    write_be16(machine, ram::transfer_end, static_cast<u16>(SCRATCH + walk_data::partner_record_length));
    // Starts at the old end so that a record is copied on before its place is overwritten: 8 goes
    // to 9 first, later 0 to 1, and at k = −1 the received visit record goes to 0.
    for (int k = HISTORY_RECORDS - 2; k >= -1; --k) {
        u16 from = k < 0 ? VISIT_RECEIVED : static_cast<u16>(walk_data::partner_history + walk_data::partner_record_length * k);
        eeprom_to_ram(machine, from, SCRATCH, walk_data::partner_record_length);
        ram_to_eeprom(machine, static_cast<u16>(walk_data::partner_history + walk_data::partner_record_length * (k + 1)), SCRATCH,
                      walk_data::partner_record_length);
    }
}

// The journal entry buffer of the visit: the route block, then the peer's summary spread over
// the entry buffer.
void fill_visit_entry(Machine& machine) {
    // The route block is loaded anew because shift_partner_history has filled the scratch area
    // with partner records. journal_present takes the item id from this copy.
    load_at(machine, walk_data::route_block, SCRATCH, walk_data::route_block_length);
    load_at(machine, SUMMARY_STORED, RESULT_SUMMARY, SUMMARY_LENGTH);
    constexpr u16 E = RESULT_ENTRY, S = RESULT_SUMMARY;
    write_be16(machine, ram::transfer_end, E + walk_data::journal_entry_length);
    // The bytes set from here on are ones that journal_append leaves alone for this kind and
    // variant; it adds this walker's own clock, steps and route.
    copy_ram(machine, E + 4, S + 8, 4);
    copy_ram(machine, E + 8, S + 12, 2);
    copy_ram(machine, E + 12, S + 14, 2);
    copy_ram(machine, E + 16, S + 38, 16);
    copy_ram(machine, E + 54, S + 16, 22);
    copy_ram(machine, E + 122, S + 4, 2);
    copy_ram(machine, E + 128, S + 0, 4);
    copy_ram(machine, E + 134, S + 54, 1);
}

void journal_present(Machine& machine, u8 item_index) {
    // Read as big-endian and written the same way by journal_append, the id keeps the byte order
    // it has in the route block.
    u16 item = read_be16(machine, static_cast<u16>(SCRATCH + walk_data::item_id_offset + 2 * item_index));
    // Kinds 1–10 lie below the limit from which journal_append empties the buffer, and variant 0
    // leaves bytes 12, 13 and 134 alone, so the fields from fill_visit_entry survive.
    journal_append(machine, SCRATCH, RESULT_ENTRY, static_cast<u8>(item_index + 1), ram_read(machine, ram::settings_byte) & 0x01, item, 0);
}

}  // namespace

// length matters just for read replies; the other handlers work with fixed layouts. Commands not
// listed are dropped.
void exchange_command(Machine& machine, u8 cmd, u8, u8 length) {
    namespace c = ir::cmd;
    switch (cmd) {
    case c::write_ack: on_write_acknowledged(machine); return;
    case c::read_reply: on_read_reply(machine, length); return;
    case c::exchange_identity: on_identity(machine); return;
    case c::exchange_identity_reply: on_identity_reply(machine); return;
    case c::exchange_summary: on_summary(machine); return;
    case c::exchange_done: on_done(machine); return;
    default: return;
    }
}

void exchange_begin(Machine& machine) {
    read_redundant_record(machine, IDENTITY_RECORD, PAYLOAD);
    ir_send_packet(machine, IDENTITY_LENGTH, ir::cmd::exchange_identity, ir::EXTRA_USUAL);
    // The bit may still be set from an earlier exchange; cleared, it makes on_summary and on_done
    // take the initiator's branches.
    clear_ram_bits(machine, peer_visit_ram::flags, ROLE_RESPONDER);
}

void exchange_result(Machine& machine) {
    set_screen_state(machine, screen::peer_visit);
    load_at(machine, SUMMARY_STORED, SCRATCH, SUMMARY_LENGTH);
    // Byte 55 of the peer's summary carries bit 0 of its route byte 14. The other bits of the
    // flags byte are kept.
    bool as_stored = ram_read(machine, SCRATCH + 55) & 0x01;
    u8 flags = static_cast<u8>(ram_read(machine, peer_visit_ram::flags) & ~peer_visit_ram::VISITOR_AS_STORED);
    device_write(machine, peer_visit_ram::flags, static_cast<u8>(flags | (as_stored ? peer_visit_ram::VISITOR_AS_STORED : 0)));
    device_write(machine, ram::screen_step, 0);
    device_write(machine, peer_visit_ram::step_redraws, 0);

    load_at(machine, SUMMARY_STORED, RESULT_SUMMARY, SUMMARY_LENGTH);
    load_at(machine, walk_data::received_slots, RESULT_SLOTS, RECEIVED_SLOTS_LENGTH);
    u32 steps = combined_steps(machine, RESULT_SUMMARY);
    int slot = first_free_slot(machine);
    if (slot < 0) {
        u8 watts = watts_present(steps);
        device_write(machine, peer_visit_ram::present_watts, watts);
        add_watts(machine, watts);
        save_status_block(machine);
    } else {
        device_write(machine, peer_visit_ram::present_watts, 0);
    }
    u8 tier = tier_of(steps);
    device_write(machine, peer_visit_ram::present_tier, static_cast<u8>(GIFT_KIND_FIRST + tier));

    u8 item_index = 0xFF;
    if (slot >= 0) {
        // Each tier has two items, and the walker with fewer or equal steps today gets the odd
        // index. In tier 2, 2000 steps against 3000 give index 5 here and 4 on the other side.
        // Event steps play no part in this comparison.
        bool fewer_steps_here = read_be32(machine, ram::today_steps) <= read_be32(machine, RESULT_SUMMARY);
        item_index = static_cast<u8>(2 * tier + (fewer_steps_here ? 1 : 0));
        device_write(machine, peer_visit_ram::present_item, item_index);
        load_at(machine, walk_data::route_block, SCRATCH, walk_data::route_block_length);
        u16 at = static_cast<u16>(RESULT_SLOTS + walk_data::item_slot_length * slot);
        // Fills the two id bytes, which mark the slot as used, and leaves the slot's other two
        // bytes as loaded.
        copy_ram(machine, at, static_cast<u16>(SCRATCH + walk_data::item_id_offset + 2 * item_index), 2);
        ram_to_eeprom(machine, walk_data::received_slots, RESULT_SLOTS, RECEIVED_SLOTS_LENGTH);
    }
    // From here on the scratch area and the slot buffer are reused, so the item must already be
    // chosen and its slot stored.
    shift_partner_history(machine);
    fill_visit_entry(machine);
    if (item_index <= 9) journal_present(machine, item_index);  // no entry for watts
}
