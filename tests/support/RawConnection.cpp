/*
 * Speaks HTTP/1.1 to a loopback server over one blocking TCP socket. The reading methods share one
 * buffer: readReply appends what it receives and cuts a whole reply off the front, so bytes of a
 * following reply wait there for the next call. readable and endedByServer look at that buffer
 * before they ask the socket. A negative fd_ marks a connection that could not be made or has been
 * closed.
 */
#include "tests/support/RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorpa::testing {

RawConnection::RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection does not throw: close() puts fd_ back to -1, so connected() turns false
    // and send() fails.
    if (fd_ >= 0 &&
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close();
    }
    if (fd_ >= 0) {
        const int yes = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
}

RawConnection::~RawConnection() {
    close();
}

// Resetting fd_ makes a second call harmless, which the destructor relies on after an explicit
// close. The buffer is kept, so a reply already received whole can still be read.
void RawConnection::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool RawConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
        // to a connection the server has closed into an error return; without it SIGPIPE would end
        // the test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

bool RawConnection::readable(std::chrono::milliseconds limit) const {
    // Bytes already taken from the socket no longer wake poll, so they have to count here.
    if (!buffered_.empty()) {
        return true;
    }
    pollfd entry{fd_, POLLIN, 0};
    // A hang-up or an error also makes poll return above 0. A negative descriptor is ignored by
    // poll, so a closed connection waits out the limit and gives false.
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

RawReply RawConnection::readReply(std::chrono::milliseconds limit) {
    // One deadline for the whole reply: a server that trickles bytes cannot stretch the wait with
    // each of them.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    RawReply reply;
    for (;;) {
        const std::size_t headEnd = buffered_.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string head = buffered_.substr(0, headEnd);
            std::size_t length = 0;
            if (const auto at = head.find("Content-Length: "); at != std::string::npos) {
                // 16 is the length of "Content-Length: ". The name is matched with exactly this
                // case, and a head without it counts as having no body.
                length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
            }
            // With the blank line found at 34 and a length of 5, the reply is whole at 34 + 4 + 5
            // = 43 bytes.
            if (buffered_.size() >= headEnd + 4 + length) {
                if (head.rfind("HTTP/1.", 0) == 0 && head.size() > 12) {
                    // "HTTP/1.1 " takes 9 characters, so the code starts at offset 9. For any
                    // other kind of head the status stays 0, though the body is still handed out.
                    reply.status = std::atoi(head.c_str() + 9);
                }
                reply.body = buffered_.substr(headEnd + 4, length);
                buffered_.erase(0, headEnd + 4 + length);
                return reply;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (fd_ < 0 || left.count() <= 0 || !readable(left)) {
            // What has arrived of an unfinished reply stays buffered, so a later call can complete
            // it.
            return reply;
        }
        char bytes[16384];
        const ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
        if (n <= 0) {
            return reply;
        }
        buffered_.append(bytes, static_cast<std::size_t>(n));
    }
}

bool RawConnection::endedByServer(std::chrono::milliseconds limit) {
    if (fd_ < 0 || !buffered_.empty() || !readable(limit)) {
        return false;
    }
    char byte = 0;
    // Peeking leaves the byte for readReply. 0 means an orderly end, an error other than "would
    // block" means a broken connection, and 1 means data came instead.
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

RawReply RawConnection::post(const std::string& body, bool closeAfter,
                             std::chrono::milliseconds limit) {
    return send(postRequest(body, closeAfter)) ? readReply(limit) : RawReply{};
}

std::string postRequest(const std::string& body, bool closeAfter) {
    return "POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           std::string(closeAfter ? "Connection: close\r\n" : "") +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace vorpa::testing
