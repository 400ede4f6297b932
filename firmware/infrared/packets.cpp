/*
 * Builds outgoing packets and expands compressed pages directly in device RAM. Sending and
 * receiving share the one buffer at ir_packet, so a reply overwrites the header of the packet it
 * answers, and its payload must be in place before ir_send_packet is called. Bytes leave through
 * the host's ir_send slot and are dropped silently when there is none.
 */
#include "firmware/infrared/packets.h"

#include "device/address_access.h"
#include "device/ram_map.h"
#include "firmware/infrared/packet_format.h"
#include "firmware/state/random_generator.h"
#include "firmware/timing/time_base.h"

namespace {

constexpr u16 UNPACK_OUTPUT_END = ram::ir_unpacked_page + ir::PAGE_LENGTH;

void send_byte(Machine& machine, u8 byte) {
    if (machine.host != nullptr && machine.host->ir_send != nullptr) machine.host->ir_send(machine.host->user, byte);
}

}  // namespace

u16 ir_checksum(const Machine& machine, u16 address, u16 length) {
    u8 bytes[ir::PACKET_CAPACITY + 1] = {};
    u16 count = length < sizeof bytes ? length : static_cast<u16>(sizeof bytes);
    // Copied out of device RAM so that the same ir::checksum serves both walker and peer; lengths
    // above 137 are cut to that.
    for (u16 i = 0; i < count; ++i) bytes[i] = ram_read(machine, static_cast<u16>(address + i));
    return ir::checksum(bytes, count);
}

void ir_send_packet(Machine& machine, u8 length, u8 cmd, u8 extra) {
    device_write(machine, ram::ir_packet + ir::OFFSET_CMD, cmd);
    device_write(machine, ram::ir_packet + ir::OFFSET_EXTRA, extra);
    for (u16 i = 0; i < 4; ++i)
        device_write(machine, static_cast<u16>(ram::ir_packet + ir::OFFSET_CONN_ID + i),
                     ram_read(machine, static_cast<u16>(ram::ir_conn_id + i)));
    u8 total = static_cast<u8>(ir::HEADER_LENGTH + length);  // a byte, as the device counts it
    // With cmd 0xFA, extra 0x02, id 01 02 03 04 and no payload, the sum is 2 + 0xFA02 + 0x0102 +
    // 0x0304 = 0xFE0A, stored as 0x0A, 0xFE.
    u16 sum = ir_checksum(machine, ram::ir_packet, total);
    device_write(machine, ram::ir_packet + ir::OFFSET_CHECKSUM, static_cast<u8>(sum & 0xFF));
    device_write(machine, ram::ir_packet + ir::OFFSET_CHECKSUM + 1, static_cast<u8>(sum >> 8));
    for (u16 i = 0; i < total; ++i)
        send_byte(machine, static_cast<u8>(ram_read(machine, static_cast<u16>(ram::ir_packet + i)) ^ ir::WIRE_XOR));
}

void ir_send_raw(Machine& machine, u8 byte) { send_byte(machine, byte); }

void ir_random_wait(Machine& machine) {
    u32 x = random_next(machine);
    // The mask keeps bits 5–8, a multiple of 32 up to 480: x = 0xA5 leaves 160 and waits 480
    // ticks.
    u64 until = machine.now + static_cast<u64>(x & 0x1E0) * 3;
    while (advance_time(machine, until, false) != 0) {
    }
}

void ir_advertise(Machine& machine) {
    ir_random_wait(machine);
    device_write(machine, ram::ir_link_state, 1);
    send_byte(machine, ir::ADVERTISEMENT_ON_WIRE);
}

void ir_unpack(Machine& machine) {
    u16 count = ram_read(machine, ram::ir_payload + ir::COMPRESSED_COUNT_OFFSET);
    u16 input = ram::ir_payload + ir::COMPRESSED_STREAM_OFFSET;
    u16 output = ram::ir_unpacked_page;
    u16 end = static_cast<u16>(output + count);
    // The count is a byte and can ask for up to 255, so it is cut to the 128-byte page; a count of
    // 0 writes nothing.
    if (end > UNPACK_OUTPUT_END) end = UNPACK_OUTPUT_END;
    auto next_input = [&machine, &input] { return ram_read(machine, input++); };
    while (output < end) {
        // Each flag byte governs the next eight items, highest bit first: 0 is a literal byte, 1 a
        // two-byte back-reference.
        u8 flags = next_input();
        for (int bit = 7; bit >= 0 && output < end; --bit) {
            if ((flags & (1u << bit)) == 0) {
                device_write(machine, output++, next_input());
                continue;
            }
            u8 b0 = next_input();
            u8 b1 = next_input();
            // Lengths run from 3 to 18 and distances from 1 to 256; the low half of b0 is ignored.
            // The pair 0x20, 0x00 repeats the last byte five times.
            u16 length = static_cast<u16>((b0 >> 4) + 3);
            u16 distance = static_cast<u16>(b1 + 1);
            // Copied one byte at a time, because a distance shorter than the length reads bytes
            // this same loop has just written.
            for (u16 i = 0; i < length && output < end; ++i, ++output)
                device_write(machine, output, ram_read(machine, static_cast<u16>(output - distance)));
        }
    }
}
