/*
 * Speaks just enough HTTP/1.1 over a blocking loopback socket to post a form and read the reply. A
 * post is one send followed by readAnswer, which collects bytes in a buffer until the head and the
 * declared body length are there. Bytes beyond that reply stay buffered for the next read. A
 * descriptor of -1 marks a closed connection, and sending or reading on it fails at once.
 */
#include "bench/sim/LoadClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace vorpa::bench {

LoadConnection::LoadConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 &&
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close();
    }
    if (fd_ >= 0) {
        // Turns off Nagle's algorithm, so a small request is not held back waiting for an
        // acknowledgement.
        const int yes = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
}

LoadConnection::~LoadConnection() {
    close();
}

void LoadConnection::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second close harmless, such as the destructor's after an explicit one.
        fd_ = -1;
    }
}

bool LoadConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a broken connection
        // into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

Answer LoadConnection::post(const std::string& body, bool closeAfter,
                            std::chrono::milliseconds limit) {
    const std::string request = "POST /do.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                std::string(closeAfter ? "Connection: close\r\n" : "") +
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    return send(request) ? readAnswer(limit) : Answer{};
}

Answer LoadConnection::readAnswer(std::chrono::milliseconds limit) {
    // One deadline for the whole reply, so a server sending it in small pieces cannot stretch the
    // wait.
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The buffer is tried before waiting, since an earlier read may already have brought this
        // reply.
        if (const auto headEnd = buffered_.find("\r\n\r\n"); headEnd != std::string::npos) {
            std::size_t length = 0;
            if (const auto at = buffered_.find("Content-Length: ");
                at != std::string::npos && at < headEnd) {
                // 16 is the length of "Content-Length: ". Without that header in the head, length
                // stays 0.
                length = std::strtoul(buffered_.c_str() + at + 16, nullptr, 10);
            }
            if (buffered_.size() >= headEnd + 4 + length) {
                Answer answer;
                // Skips the 9 characters of "HTTP/1.1 " to reach the status.
                answer.status = std::atoi(buffered_.c_str() + 9);
                answer.body = buffered_.substr(headEnd + 4, length);
                buffered_.erase(0, headEnd + 4 + length);
                return answer;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            giveUp - std::chrono::steady_clock::now());
        pollfd entry{fd_, POLLIN, 0};
        if (fd_ < 0 || left.count() <= 0 ||
            ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char bytes[16384];
        const ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
        // 0 means the peer closed; a partial reply is reported as status 0.
        if (n <= 0) {
            return {};
        }
        buffered_.append(bytes, static_cast<std::size_t>(n));
    }
}

std::string form(const std::string& action,
                 std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string body = "action=" + action;
    for (const auto& [name, value] : fields) {
        // Names and values go in unescaped, so they must not contain '&' or '='.
        body += std::string("&") + name + "=" + value;
    }
    return body;
}

}  // namespace vorpa::bench
