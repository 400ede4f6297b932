/*
 * Exchanges bursts with one walker as UDP datagrams, one burst to a datagram. open must succeed
 * first: it stores the walker's address and port in network order and binds the socket, and both
 * send and receive depend on these. Until a socket exists, send drops its bytes and receive
 * returns empty at once. Waiting is done with poll against a monotonic deadline.
 */
#include "peer/udp_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

constexpr std::size_t DATAGRAM_CAPACITY = 4096;

}  // namespace

UdpTransport::~UdpTransport() {
    if (socket_ >= 0) close(socket_);
}

bool UdpTransport::open(int listen_port, const std::string& walker_host, int walker_port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    std::string service = std::to_string(walker_port);
    if (getaddrinfo(walker_host.c_str(), service.c_str(), &hints, &results) != 0 || results == nullptr) {
        error = "can't resolve " + walker_host;
        return false;
    }
    // The hints ask for AF_INET only, so the address can be read as a sockaddr_in. The first
    // result is used, and its port is already in network order because the service string went
    // through getaddrinfo.
    const auto* walker = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    walker_address_ = walker->sin_addr.s_addr;
    walker_port_ = walker->sin_port;
    freeaddrinfo(results);

    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(listen_port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = "can't listen on UDP port " + std::to_string(listen_port);
        return false;
    }
    // With listen_port 0 the system picks the port during bind, so the number is read back from
    // the socket.
    socklen_t length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    local_port_ = ntohs(local.sin_port);
    return true;
}

void UdpTransport::send(const std::vector<std::uint8_t>& wire_bytes) {
    if (socket_ < 0 || wire_bytes.empty()) return;
    sockaddr_in walker{};
    walker.sin_family = AF_INET;
    walker.sin_addr.s_addr = walker_address_;
    walker.sin_port = walker_port_;
    sendto(socket_, wire_bytes.data(), wire_bytes.size(), 0, reinterpret_cast<const sockaddr*>(&walker), sizeof walker);
}

std::vector<std::uint8_t> UdpTransport::receive(int timeout_ms) {
    if (socket_ < 0) return {};
    // The deadline is fixed once, so datagrams from other senders use up the wait instead of
    // restarting it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{socket_, POLLIN, 0};
        // A negative timeout would make poll wait forever, so a passed deadline counts as 0, which
        // still picks up a datagram already queued. An error from poll ends the wait like silence
        // does.
        if (poll(&waiting, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0) <= 0) return {};
        std::vector<std::uint8_t> bytes(DATAGRAM_CAPACITY);
        sockaddr_in source{};
        socklen_t source_length = sizeof source;
        ssize_t length = recvfrom(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&source), &source_length);
        // A failed or empty read and a datagram from any other address or port are dropped, and
        // the loop goes on with the time left.
        bool from_walker = length > 0 && source.sin_addr.s_addr == walker_address_ && source.sin_port == walker_port_;
        if (from_walker) {
            bytes.resize(static_cast<std::size_t>(length));
            return bytes;
        }
        if (std::chrono::steady_clock::now() >= deadline) return {};
    }
}

std::uint64_t UdpTransport::clock_ms() {
    auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}
