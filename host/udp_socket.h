// The UDP calls the infrared link needs, behind one small file per platform
// (udp_socket_posix.cpp: BSD sockets). Addresses are kept as opaque socket address storage.
#pragma once

#include <cstddef>
#include <string>

#include "device/machine.h"

constexpr std::size_t SOCKET_ADDRESS_CAPACITY = 128;

// Resolves host and port for IPv4 datagrams into `address` (SOCKET_ADDRESS_CAPACITY bytes).
bool resolve_udp_peer(const char* host, int port, u8* address, i32* address_length);

// A non-blocking IPv4 UDP socket bound to the port on all local addresses; -1 on failure.
int open_udp_listener(int port);

// Closes a socket opened by open_udp_listener.
void close_udp_socket(int socket);

// The port a listener is bound to, and the peer's address and port as numbers ("127.0.0.1");
// false when either can't be told.
bool describe_udp_link(int socket, const u8* peer, i32 peer_length, int& listen_port, std::string& peer_host,
                       int& peer_port);

// Connects the socket to the peer, so that only the peer's datagrams reach it. A socket that
// can't be connected still works: receiving checks every sender anyway.
void connect_udp_socket(int socket, const u8* address, i32 address_length);

// Sends one datagram; a failure is ignored (the bytes are lost).
void send_datagram(int socket, const u8* bytes, std::size_t count, const u8* address, i32 address_length);

// Takes waiting datagrams until one comes from the peer's address and port and fits in
// `capacity` bytes (at most IR_RX_CAPACITY); others are discarded. Returns its length, or -1 when none waits.
long receive_datagram_from_peer(int socket, const u8* peer, i32 peer_length, u8* buffer, std::size_t capacity);
