/*
 * Runs the infrared link as a polling loop over state kept in machine RAM, so it can return at a
 * target time and continue on the next call. Each received byte is decoded into ir_packet and
 * restarts the silence clock; the length of the silence then decides what happens. A short one
 * hands the buffer to on_packet, which checks it and dispatches the command, and a long one goes
 * to on_timeout. ir_connection_start must run first, as it sets the time base and the counters.
 * The loop stops once end_connection has changed main_mode.
 */
#include "firmware/infrared/connection_loop.h"

#include "device/address_access.h"
#include "device/lcd_controller.h"
#include "device/ram_map.h"
#include "firmware/infrared/commands.h"
#include "firmware/infrared/connection_end.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/infrared/packets.h"
#include "firmware/timing/melody_player.h"
#include "firmware/timing/time_base.h"

namespace {

constexpr u16 FRAMING_SILENCE = 5;     // ticks without a byte that end a packet
// The bank flip below takes 16384 ticks as half a second, so a second has 32768 ticks and this is
// about 98 ms.
constexpr u16 LINK_SILENCE = 3201;     // ticks without a byte that count as a time-out
// The first 19 time-outs can advertise again; the 20th ends the connection.
constexpr u8 TIMEOUT_LIMIT = 20;
constexpr u8 BAD_PACKET_LIMIT = 20;
constexpr u8 HEARD_SOMETHING = 0x01;

bool can_receive(const Machine& machine) { return machine.host != nullptr && machine.host->ir_receive != nullptr; }

bool connection_running(const Machine& machine) { return read_be16(machine, ram::main_mode) == MODE_CONNECTION; }

// The 16-bit subtraction stays right across a wrap of the clock: time 3 with the last byte at
// 65534 gives 5. It holds for silences below 65536 ticks, about two seconds.
u16 silence(const Machine& machine) { return static_cast<u16>(connection_time(machine) - read_be16(machine, ram::ir_last_rx)); }

void mark_last_rx(Machine& machine) { write_be16(machine, ram::ir_last_rx, connection_time(machine)); }

u8 link_state(const Machine& machine) { return ram_read(machine, ram::ir_link_state); }

void wait_until(Machine& machine, u64 until) {
    while (advance_time(machine, until, false) != 0) {
    }
}

// The panel shows bank 0 and bank 1 alternately for half a second each.
void flip_connection_bank(Machine& machine) {
    u8 bank = static_cast<u8>((connection_time(machine) >> 14) & 1);
    lcd_command(machine.lcd, 0x40);
    lcd_command(machine.lcd, static_cast<u8>(bank * 64));
    device_write(machine, ram::draw_bank, static_cast<u8>(bank ^ 1));
}

void on_timeout(Machine& machine) {
    u8 timeouts = static_cast<u8>(ram_read(machine, ram::ir_timeouts) + 1);
    device_write(machine, ram::ir_timeouts, timeouts);
    // Until a link is established a silence only leads to another advertisement, which also drops
    // an unanswered request back to advertising. From LINK_RESPONDER on, the first time-out ends
    // the connection.
    if (link_state(machine) <= LINK_REQUEST_SENT && timeouts < TIMEOUT_LIMIT) {
        ir_advertise(machine);
        flip_connection_bank(machine);
        // Marked after ir_advertise, whose random wait would otherwise count as silence.
        mark_last_rx(machine);
        return;
    }
    // The heard bit is added to the result: 1 if nothing ever arrived, 2 (IR_RESULT_LOST) if
    // something did.
    end_connection_with(machine, static_cast<u8>(IR_RESULT_NOTHING_HEARD + (ram_read(machine, ram::ir_heard) & HEARD_SOMETHING)));
}

// A lone byte: a peer's advertisement is answered with the connection request while advertising.
void on_single_byte(Machine& machine) {
    device_write(machine, ram::ir_rx_count, 0);
    // on_byte has already undone the XOR, so 0x56 on the wire is compared here as 0xFC.
    if (ram_read(machine, ram::ir_packet) != ir::ADVERTISEMENT || link_state(machine) != LINK_ADVERTISING) return;
    device_write(machine, ram::ir_link_state, LINK_REQUEST_SENT);
    ir_send_packet(machine, 0, ir::cmd::request, ir::EXTRA_USUAL);
}

bool checksum_matches(Machine& machine, u8 count) {
    // The received sum is taken out before its field is zeroed, so after this call the buffer no
    // longer holds it.
    u16 received = static_cast<u16>(ram_read(machine, ram::ir_packet + ir::OFFSET_CHECKSUM) |
                                    (ram_read(machine, ram::ir_packet + ir::OFFSET_CHECKSUM + 1) << 8));
    device_write(machine, ram::ir_packet + ir::OFFSET_CHECKSUM, 0);
    device_write(machine, ram::ir_packet + ir::OFFSET_CHECKSUM + 1, 0);
    return ir_checksum(machine, ram::ir_packet, count) == received;
}

bool carries_our_id(const Machine& machine) {
    return read_be32(machine, ram::ir_packet + ir::OFFSET_CONN_ID) == read_be32(machine, ram::ir_conn_id);
}

void on_packet(Machine& machine) {
    set_ram_bits(machine, ram::ir_heard, HEARD_SOMETHING);
    u8 count = ram_read(machine, ram::ir_rx_count);
    if (count == 1) {
        on_single_byte(machine);
        return;
    }
    if (!checksum_matches(machine, count)) {
        // The silence clock is not restarted here, so it keeps running from the last byte of the
        // bad packet.
        device_write(machine, ram::ir_rx_count, 0);
        u8 bad = static_cast<u8>(ram_read(machine, ram::ir_bad_packets) + 1);
        device_write(machine, ram::ir_bad_packets, bad);
        if (bad >= BAD_PACKET_LIMIT) end_connection_with(machine, IR_RESULT_LOST);
        return;
    }
    u8 cmd = ram_read(machine, ram::ir_packet + ir::OFFSET_CMD);
    // Codes from 0xF8 up are accepted without our connection id and in any link state, since they
    // can arrive before a link exists. All others need both the id and an established link.
    bool handshake = cmd >= ir::cmd::answer;
    // A packet shorter than its header would be checked against what the last packet left
    // in the buffer and would claim a payload of 250 bytes and more: never dispatched.
    bool whole_header = count >= ir::HEADER_LENGTH;
    bool accepted = whole_header && (handshake || (carries_our_id(machine) && link_state(machine) >= LINK_RESPONDER));
    // Odd codes are dropped without an answer. A bare header of 8 bytes gives a payload length of
    // 0, a full packet of 136 gives 128.
    if (accepted && (cmd & 1) == 0)
        ir_dispatch(machine, cmd, ram_read(machine, ram::ir_packet + ir::OFFSET_EXTRA),
                    static_cast<u8>(count - ir::HEADER_LENGTH));
    flip_connection_bank(machine);
    device_write(machine, ram::ir_rx_count, 0);
    // Restarted after the dispatch, so the time a command takes is not counted as the peer's
    // silence.
    mark_last_rx(machine);
}

// Stores one received byte; a byte beyond a full packet ends the connection.
void on_byte(Machine& machine, u8 byte) {
    u8 count = ram_read(machine, ram::ir_rx_count);
    // The buffer holds 136 bytes; the 137th is kept undecoded in ir_overflow_byte and the
    // connection ends.
    if (count >= ir::PACKET_CAPACITY) {
        device_write(machine, ram::ir_overflow_byte, byte);
        end_connection_with(machine, IR_RESULT_OVERFLOW);
        return;
    }
    device_write(machine, static_cast<u16>(ram::ir_packet + count), static_cast<u8>(byte ^ ir::WIRE_XOR));
    device_write(machine, ram::ir_rx_count, static_cast<u8>(count + 1));
    mark_last_rx(machine);
}

}  // namespace

u16 connection_time(const Machine& machine) { return static_cast<u16>(machine.now - machine.ir_time_base); }

void ir_connection_start(Machine& machine) {
    // Held until leave_connection releases them.
    machine.events_held = 1;
    device_write(machine, ram::ir_result, 0);
    for (u16 i = 0; i < 4; ++i) {
        u8 byte = ram_read(machine, static_cast<u16>(ram::random_state + i));
        device_write(machine, static_cast<u16>(ram::ir_random + i), byte);
        device_write(machine, static_cast<u16>(ram::ir_conn_id + i), byte);
    }
    device_write(machine, ram::ir_link_state, LINK_ADVERTISING);
    device_write(machine, ram::ir_timeouts, 0);
    device_write(machine, ram::ir_pending, IR_NOTHING_PENDING);
    device_write(machine, ram::ir_transfer, 0);
    clear_ram_bits(machine, ram::ir_heard, HEARD_SOMETHING);
    device_write(machine, ram::ir_rx_count, 0);
    device_write(machine, ram::ir_cleared_at_start, 0);
    device_write(machine, ram::ir_bad_packets, 0);

    machine.sound_enabled = 1;
    machine.sound_running = 0;
    machine.sound_output |= SOUND_OUTPUT_OFF;
    // The base must be set before mark_last_rx, which reads the connection clock; the silence
    // therefore starts from 0.
    machine.ir_time_base = machine.now;
    update_tone(machine);
    mark_last_rx(machine);
    ir_send_raw(machine, ir::ADVERTISEMENT_ON_WIRE);
    write_be16(machine, ram::previous_mode, read_be16(machine, ram::main_mode));
    write_be16(machine, ram::main_mode, MODE_CONNECTION);
}

void ir_connection_loop(Machine& machine, u64 target) {
    const bool receiving = can_receive(machine);
    while (connection_running(machine)) {
        u16 quiet = silence(machine);
        // With a receiver the loop polls once per tick. Without one nothing can arrive, so it
        // sleeps straight to the time-out: after 1000 quiet ticks it waits 2201 more.
        u64 wait = receiving ? 1 : (quiet < LINK_SILENCE ? LINK_SILENCE - quiet : 0);
        if (machine.now + wait > target) return;
        wait_until(machine, machine.now + wait);
        if (receiving) {
            int byte = machine.host->ir_receive(machine.host->user);
            if (byte >= 0) {
                on_byte(machine, static_cast<u8>(byte));
                // A byte has just restarted the silence, so there is nothing to judge yet.
                continue;
            }
        }
        quiet = silence(machine);
        if (quiet < FRAMING_SILENCE) continue;
        if (quiet >= LINK_SILENCE)
            on_timeout(machine);
        else if (ram_read(machine, ram::ir_rx_count) != 0)
            on_packet(machine);
    }
}
