// UDP sockets of the tests' own on 127.0.0.1, to stand in for the walker's peer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "device/machine.h"

// A UDP socket of the test's own on 127.0.0.1; port 0 picks a free one.
struct TestSocket {
    int handle = -1;
    int port = 0;
    explicit TestSocket(int wanted_port = 0) {
        handle = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<u16>(wanted_port));
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) std::abort();
        socklen_t length = sizeof local;
        getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
    }
    ~TestSocket() { close(handle); }
    void send_to(int to_port, const std::vector<u8>& bytes) const {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<u16>(to_port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(handle, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    }
    // The next datagram, or nothing after `timeout_ms`.
    std::vector<u8> receive(int timeout_ms = 2000) const {
        pollfd waiting{handle, POLLIN, 0};
        if (poll(&waiting, 1, timeout_ms) <= 0) return {};
        std::vector<u8> bytes(70000);
        ssize_t length = recv(handle, bytes.data(), bytes.size(), 0);
        bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        return bytes;
    }
};

// A port that was free a moment ago.
inline int free_port() { return TestSocket().port; }

inline std::string link_text(int listen_port, int peer_port) {
    return std::to_string(listen_port) + ":127.0.0.1:" + std::to_string(peer_port);
}

