// The infrared port carried over UDP: bytes the firmware sends are queued and leave as one
// datagram per flush; received datagrams from the one configured peer form one byte stream.
#pragma once

#include <string>

#include "device/machine.h"

// Reads LISTENPORT:HOST:PORT as the pattern "%d:%255[^:]:%d" does, both ports 1–65535.
bool parse_ir_link_value(const std::string& value, int& listen_port, std::string& host, int& peer_port);

// Parses LISTENPORT:HOST:PORT, resolves the peer, binds the listen port and fills slots 7 and 8
// (sending into the buffers of frontend/ir_buffers.h, receiving from the socket).
// On failure it has reported on standard error and returns false (exit status 1).
bool open_ir_link(Machine& machine, const std::string& text);

// The same for a link opened while the program runs, in place of one open before: false with
// the reason in `error` ("can't listen on UDP port 9000"); the link is closed then, unless the
// text itself was wrong or its host unknown (then nothing changed).
bool start_ir_link(Machine& machine, const std::string& text, std::string& error);
// Closes the link: the socket goes, and the walker's infrared port faces nobody.
void close_ir_link(Machine& machine);

// 0..255, or -1 when no byte waits. The connection polls this every tick (32768 times a
// device second), so the socket is read at most once per pass, when the bytes of the last
// datagram are used up; the rest of the pass is served from the buffer, and the walker's
// framing sees the silence between two datagrams read in different passes.
int host_ir_receive(void* user);

// Sends the queued bytes as one datagram and empties the queue, sent or not; a new pass
// begins, in which the socket may be read again.
void flush_ir(Machine& machine);

// Drops the datagrams waiting on the socket. A walker in one of its random waits is not
// listening: what reaches it then is lost, as light on a receiver nobody reads. (Were it kept,
// two walkers whose requests collided would each hear the other's stale advertisement after
// their own and collide again, whatever their waits.)
void drop_ir_arrivals(Machine& machine);
