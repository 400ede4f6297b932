/*
 * Wraps the BSD socket calls for one IPv4 datagram link. The address that resolve_udp_peer fills
 * in goes back as raw bytes into the connect, send and receive calls, and the handle from
 * open_udp_listener goes with it; nothing is remembered here between calls. Receiving compares
 * each sender with the peer itself, so it doesn't depend on the socket having been connected.
 */
#include "host/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Compares the fields one by one, as both sides hold them in network byte order; the padding of
// sockaddr_in stays out of it.
bool same_ipv4_endpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

bool resolve_udp_peer(const char* host, int port, u8* address, i32* address_length) {
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    // The hints limit the answer to IPv4 datagram addresses, and the first one is taken. On
    // failure `address` and `address_length` keep what they held.
    if (getaddrinfo(host, service, &hints, &results) != 0 || results == nullptr) return false;
    std::size_t length = results->ai_addrlen < SOCKET_ADDRESS_CAPACITY ? results->ai_addrlen : SOCKET_ADDRESS_CAPACITY;
    std::memcpy(address, results->ai_addr, length);
    *address_length = static_cast<i32>(length);
    freeaddrinfo(results);
    return true;
}

int open_udp_listener(int port) {
    int handle = socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0) return -1;
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<u16>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system pick a free port, which describe_udp_link can read back through
    // getsockname.
    if (bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(handle);
        return -1;
    }
    // The present flags are read first, so that O_NONBLOCK is added to them. Without it the
    // receive loop would stop the caller whenever no datagram waits.
    int flags = fcntl(handle, F_GETFL, 0);
    fcntl(handle, F_SETFL, flags | O_NONBLOCK);
    return handle;
}

void close_udp_socket(int socket) {
    if (socket >= 0) close(socket);
}

bool describe_udp_link(int socket, const u8* peer, i32 peer_length, int& listen_port, std::string& peer_host,
                       int& peer_port) {
    sockaddr_in local;
    socklen_t local_length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 || local.sin_family != AF_INET) return false;
    sockaddr_in remote;
    // Copied rather than cast, since a byte buffer need not be aligned for a sockaddr_in. The
    // three results are written only after both ends have been checked, so a false return leaves
    // them alone.
    if (peer_length < static_cast<i32>(sizeof remote)) return false;
    std::memcpy(&remote, peer, sizeof remote);
    char text[INET_ADDRSTRLEN];
    if (remote.sin_family != AF_INET || inet_ntop(AF_INET, &remote.sin_addr, text, sizeof text) == nullptr) return false;
    listen_port = ntohs(local.sin_port);
    peer_host = text;
    peer_port = ntohs(remote.sin_port);
    return true;
}

void connect_udp_socket(int socket, const u8* address, i32 address_length) {
    connect(socket, reinterpret_cast<const sockaddr*>(address), static_cast<socklen_t>(address_length));
}

void send_datagram(int socket, const u8* bytes, std::size_t count, const u8* address, i32 address_length) {
    sendto(socket, bytes, count, 0, reinterpret_cast<const sockaddr*>(address), static_cast<socklen_t>(address_length));
}

long receive_datagram_from_peer(int socket, const u8* peer, i32 peer_length, u8* buffer, std::size_t capacity) {
    sockaddr_in expected;
    std::memset(&expected, 0, sizeof expected);
    std::memcpy(&expected, peer, static_cast<std::size_t>(peer_length) < sizeof expected ? peer_length : sizeof expected);
    // One byte more than the capacity, so that an oversized datagram shows and is dropped whole.
    u8 incoming[IR_RX_CAPACITY + 1];
    // Keeps capacity + 1 within `incoming`.
    if (capacity > IR_RX_CAPACITY) capacity = IR_RX_CAPACITY;
    for (;;) {
        sockaddr_in source;
        socklen_t source_length = sizeof source;
        std::memset(&source, 0, sizeof source);
        ssize_t length = recvfrom(socket, incoming, capacity + 1, 0, reinterpret_cast<sockaddr*>(&source),
                                  &source_length);
        if (length < 0) return -1;  // nothing waits (or the socket failed): ask again later
        if (!same_ipv4_endpoint(source, expected)) continue;
        // With a capacity of 100, 101 bytes are asked for: a datagram of 150 returns 101 and is
        // dropped. An empty datagram returns 0, which differs from the -1 for none.
        if (static_cast<std::size_t>(length) > capacity) continue;
        std::memcpy(buffer, incoming, static_cast<std::size_t>(length));
        return static_cast<long>(length);
    }
}
