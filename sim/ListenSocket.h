#pragma once

// Opens the socket vorpa-sim listens on, saying in plain words why when it cannot.

#include <string>

namespace vorpa::sim {

struct ListenSocket {
    int fd = -1;        // listening, non-blocking; -1 when it could not be opened
    int port = 0;       // the port it is bound to (the chosen one for port 0)
    std::string error;  // why fd is -1, for example "port 18181 is already in use"
};

// Binds `address` (a numeric address or a host name of this machine) and `port` (0 picks a
// free one) and listens with a queue of `backlog` connections. Reuses an address still in
// TIME_WAIT, but never shares a port with another running server.
ListenSocket openListenSocket(const std::string& address, int port, int backlog);

}  // namespace vorpa::sim
