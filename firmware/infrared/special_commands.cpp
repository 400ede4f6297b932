/*
 * Answers special event offers, gifts and the factory set-up. An offer loads the peer record and
 * leaves the link open unless its event is already marked in the identity record; the gift that
 * follows reads the event number from that same peer record and marks it. Gifts set flags in
 * EEPROM, reply, and end the connection with an action pending. The factory set-up also leaves an
 * action, but it waits until the connection ends in some other way.
 */
#include "firmware/infrared/special_commands.h"

#include "device/address_access.h"
#include "device/eeprom_routines.h"
#include "device/ram_map.h"
#include "firmware/infrared/commands.h"
#include "firmware/infrared/connection_end.h"
#include "firmware/infrared/connection_loop.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/infrared/packets.h"
#include "firmware/journal/walk_data.h"
#include "firmware/timing/step_detection.h"

namespace {

constexpr u16 PAYLOAD = ram::ir_payload;
constexpr u16 PEER_EVENT = ram::peer_record + 90;  // the special event the peer offers
constexpr u8 EVENT_FLAGS_LENGTH = 16;
constexpr u8 OFFER_LENGTH = EVENT_FLAGS_LENGTH + 1;

// Factory set-up payload: owner record, display script, test limits, mode byte.
constexpr u16 SETUP_OWNER = PAYLOAD;
// The script has the 64 bytes up to offset 104, and the 8 bytes of limits run right up to the mode
// byte at 112.
constexpr u16 SETUP_SCRIPT = PAYLOAD + 40;
constexpr u16 SETUP_LIMITS = PAYLOAD + 104;
constexpr u16 SETUP_MODE = PAYLOAD + 112;
constexpr u16 SCRIPT_COMPARED = ram::ir_unpacked_page;
constexpr u8 OWNER_LENGTH = 40;

bool identity_flag_set(const Machine& machine, u8 event) {
    return (ram_read(machine, identity_flag_byte(ram::identity_copy, event)) & identity_flag_mask(event)) != 0;
}

void or_event_flags(Machine& machine, u8 mask) {
    clear_ram_bits(machine, ram::system_flags, SYSTEM_EEPROM_TRANSFER);
    // Read and merged, so flags from earlier gifts stay set.
    u8 flags = eeprom_read_byte(machine, walk_data::event_flags);
    eeprom_write_byte(machine, walk_data::event_flags, static_cast<u8>(flags | mask));
}

// The action must be stored before end_connection, which reads ir_pending to choose what to do.
void reply_pending_and_end(Machine& machine, u8 reply_cmd, u8 action) {
    ir_send_packet(machine, 0, reply_cmd, ir::EXTRA_USUAL);
    device_write(machine, ram::ir_pending, action);
    end_connection(machine);
}

}  // namespace

void special_event_offer(Machine& machine, u8 cmd) {
    // Must come first: it reads the payload, which the reply then overwrites, and it fills the
    // record that PEER_EVENT points into.
    load_peer_record(machine);
    for (u16 i = 0; i < EVENT_FLAGS_LENGTH; ++i)
        device_write(machine, static_cast<u16>(PAYLOAD + i), ram_read(machine, static_cast<u16>(ram::identity_event_flags + i)));
    u8 event = ram_read(machine, PEER_EVENT);
    device_write(machine, PAYLOAD + EVENT_FLAGS_LENGTH, event);
    // Event 0 has no identity flag to look up and is accepted straight away.
    if (event != 0) {
        read_redundant_record(machine, IDENTITY_RECORD, ram::identity_copy);
        if (identity_flag_set(machine, event)) {
            ir_send_packet(machine, OFFER_LENGTH, ir::cmd::refuse_b, ir::EXTRA_USUAL);
            end_connection_with(machine, IR_RESULT_EVENT_RECEIVED_BEFORE);
            return;
        }
    }
    // Acceptance echoes the offer's own code and keeps the connection open.
    ir_send_packet(machine, OFFER_LENGTH, cmd, ir::EXTRA_USUAL);
}

void gift_flag(Machine& machine, u8 cmd) {
    // Codes 0xB8 to 0xBE give n from 0 to 3. For 0xBC, n is 2: flag 0x04 is set, the reply is 0xCC
    // and 0xBC is left pending.
    u8 n = static_cast<u8>((cmd - ir::cmd::gift_flag_first) / 2);
    or_event_flags(machine, static_cast<u8>(1u << n));
    reply_pending_and_end(machine, static_cast<u8>(cmd + 0x10), cmd);
}

void special_gift(Machine& machine, u8 cmd) {
    // Both code ranges reduce to the same n. For 0xD4, n is 2 and the mask is 0x0F | 0x40 = 0x4F;
    // 0xC4 sets 0x40 alone.
    u8 n = static_cast<u8>((cmd >> 1) & 3);
    bool with_icons = cmd >= ir::cmd::special_gift_full_first;
    or_event_flags(machine, static_cast<u8>((with_icons ? 0x0F : 0x00) | (0x10 << n)));
    u8 event = ram_read(machine, PEER_EVENT);
    // Marks the event in the stored identity record, which is how special_event_offer recognises
    // it next time and refuses.
    if (event != 0) {
        read_redundant_record(machine, IDENTITY_RECORD, ram::identity_copy);
        u16 flag_byte = identity_flag_byte(ram::identity_copy, event);
        device_write(machine, flag_byte, static_cast<u8>(ram_read(machine, flag_byte) | identity_flag_mask(event)));
        write_redundant_record(machine, IDENTITY_RECORD, ram::identity_copy);
    }
    if (n == 3) {
        set_ram_bits(machine, ram::settings_byte, 0x01);
        save_status_block(machine);
    }
    // A code from 0xD0 up is answered and left pending as its 0xC0 counterpart, which keeps it
    // inside the range is_gift accepts.
    u8 code = static_cast<u8>(ir::cmd::special_gift_first + 2 * n);
    reply_pending_and_end(machine, code, code);
}

void factory_setup(Machine& machine) {
    write_redundant_record(machine, IDENTITY_IMAGE_RECORD, SETUP_OWNER);
    ram_to_eeprom(machine, MOTION_TEST_LIMITS, SETUP_LIMITS, 8);
    // 1 stands unless the comparison in mode 1 finds a difference; prepare_self_test leaves this
    // value alone.
    device_write(machine, ram::screen_step, 1);
    device_write(machine, ram::ir_pending, ir::cmd::factory_setup);
    // Mode 0 stores the script, 1 only compares it with the stored one, and 3 stores it and
    // replaces the self-test with a full reset. Any other mode leaves the script as it is.
    switch (ram_read(machine, SETUP_MODE)) {
    case 0: write_redundant_record(machine, DISPLAY_SCRIPT_RECORD, SETUP_SCRIPT); break;
    case 1:
        read_redundant_record(machine, DISPLAY_SCRIPT_RECORD, SCRIPT_COMPARED);
        for (u16 i = 0; i < DISPLAY_SCRIPT_RECORD.length; ++i)
            if (ram_read(machine, static_cast<u16>(SCRIPT_COMPARED + i)) != ram_read(machine, static_cast<u16>(SETUP_SCRIPT + i)))
                device_write(machine, ram::screen_step, 0);
        break;
    case 3:
        write_redundant_record(machine, DISPLAY_SCRIPT_RECORD, SETUP_SCRIPT);
        device_write(machine, ram::ir_pending, ir::cmd::factory_full_reset);
        break;
    default: break;
    }
    // Only the header is rewritten, so the reply returns the 40 owner bytes just received.
    ir_send_packet(machine, OWNER_LENGTH, ir::cmd::factory_setup, ir::EXTRA_USUAL);
}
