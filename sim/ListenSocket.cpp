/*
 * Turns an address and port into a listening socket, or into a sentence explaining the failure.
 * The address is resolved to a list of candidates, and each is taken through socket, bind and
 * listen until one passes all three. Failures travel in the returned struct's error, not as
 * exceptions, and the caller owns a descriptor that is returned.
 */
#include "sim/ListenSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace vorpa::sim {
namespace {

std::string bindFailure(int error, const std::string& address, int port) {
    const std::string portText = "port " + std::to_string(port);
    switch (error) {
        case EADDRINUSE:
            return portText + " is already in use";
        case EACCES:
            return portText + " needs privileges this user does not have";
        case EADDRNOTAVAIL:
            return address + " is not an address of this machine";
        default:
            return "cannot bind " + address + " " + portText + ": " + std::strerror(error);
    }
}

// Asks the kernel instead of trusting the requested port, because a request for port 0 is bound to
// a number chosen by the system. The port is stored in network byte order in both address
// families, hence ntohs.
int boundPort(int fd) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return -1;
    }
    if (bound.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
}

}  // namespace

ListenSocket openListenSocket(const std::string& address, int port, int backlog) {
    if (port < 0 || port > 65535) {
        return {-1, 0, "port " + std::to_string(port) + " is not a port number (0 to 65535)"};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0) {
        return {
            -1, 0,
            "\"" + address + "\" is not an address to listen on (" + ::gai_strerror(lookup) + ")"};
    }
    // Frees the whole list on every way out, including the return from inside the loop.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);

    // Stays in place only if the list is empty. Each failing candidate overwrites it, so the
    // caller sees the reason for the last one tried.
    std::string error = "\"" + address + "\" has no address to listen on";
    for (const addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        const int fd =
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     candidate->ai_protocol);
        if (fd < 0) {
            error = std::string("cannot open a socket: ") + std::strerror(errno);
            continue;
        }
        // SO_REUSEADDR only: SO_REUSEPORT would let a second server take part of the traffic.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
            // errno is read here, before close() can overwrite it.
            error = bindFailure(errno, address, port);
            ::close(fd);
            continue;
        }
        if (::listen(fd, backlog) != 0) {
            error = std::string("cannot listen: ") + std::strerror(errno);
            ::close(fd);
            continue;
        }
        return {fd, boundPort(fd), {}};
    }
    return {-1, 0, error};
}

}  // namespace vorpa::sim
