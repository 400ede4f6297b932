// Entry points that take arbitrary bytes and must never crash, hang or reach outside the
// machine, whatever the bytes are. libFuzzer drives them (tests/fuzz/run); the test suite
// replays the corpus kept in tests/fuzz/corpus through them.
#pragma once

#include <cstddef>

#include "device/machine.h"

// A save-state file's bytes, checked as the program checks them, then (when usable) restored
// and run for a few device seconds with the buttons pressed.
void fuzz_save_state(const u8* bytes, std::size_t count);

// An EEPROM image (a base image with patches the bytes describe) cold-booted and driven by
// buttons and motion the bytes choose.
void fuzz_eeprom_image(const u8* bytes, std::size_t count);

// The headless runner's input script, applied step by step.
void fuzz_input_script(const u8* bytes, std::size_t count);

// The infrared byte stream into the demo walker once it has connected to a peer as responder:
// bursts of wire bytes (each optionally sealed into a packet of the connection) with chosen
// gaps of silence, then silence until the connection ends, which it must within bounded time.
void fuzz_ir_stream(const u8* bytes, std::size_t count);

// A command line (arguments separated by zero bytes) read as the program reads it, with the
// checks of the window scale and the infrared link's value.
void fuzz_command_line(const u8* bytes, std::size_t count);

// The peer running one command (the bytes pick which) against a walker whose every burst the
// bytes give (see peer_reply_stream.h): it must end, with ok or a one-line reason.
void fuzz_peer_replies(const u8* bytes, std::size_t count);

// A walker file and the save state beside it, as the inspector reads them, named from the
// pack's library, reported as text and JSON (which must parse) and drawn as its sheet of
// pictures (in memory). Layout: byte 0 picks the base
// (bits 0–1: blank, formatted, demo walker, demo walker after a minute's walk) and how the
// files are laid (bit 2 a state beside the image, taken from the base walker running; bit 3
// its trailer keeps naming the unpatched image; bit 4 it loses its trailer; bit 5 the file is
// cut to byte 1 × 256 bytes; bit 6 one byte longer than 65536; bit 7 no ROM found); then
// patches: a target byte (bit 0 set: the state, else the image), an address (two bytes,
// big-endian), a length, then that many bytes.
void fuzz_inspector(const u8* bytes, std::size_t count);
