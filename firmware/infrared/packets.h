// Sending and unpacking packets in device RAM: the packet buffer ram::ir_packet holds the
// packet being sent or the one just received; the payload starts at ram::ir_payload.
#pragma once

#include "device/machine.h"

// Checksum of `length` packet bytes in RAM from `address` (checksum field taken as 0).
u16 ir_checksum(const Machine& machine, u16 address, u16 length);

// Fills the header around the payload already in place (cmd, extra, checksum, ir_conn_id)
// and sends 8 + length bytes through ir_send, each XORed with 0xAA.
void ir_send_packet(Machine& machine, u8 length, u8 cmd, u8 extra);

// Sends one raw byte (no transform) when the host has an ir_send slot.
void ir_send_raw(Machine& machine, u8 byte);

// Waits a random 0–1440 ticks (steps of 96), then advertises: link state 1 and the raw byte 0x56.
void ir_advertise(Machine& machine);
// The random wait of the advertisement on its own (also taken before a re-advertisement).
void ir_random_wait(Machine& machine);

// Expands the compressed page of the payload into ram::ir_unpacked_page: payload byte 1 is the output
// count, the stream starts at payload byte 4. Stops at the count and at the end of the
// 128-byte output area, whatever the stream asks for.
void ir_unpack(Machine& machine);
