#pragma once

// The floor for the load figures: libmicrohttpd alone, with its own listening socket and the
// same threads, reading each body and answering "1", with no state behind it.

namespace vorpa::bench {

// Serves on 127.0.0.1:port until SIGTERM; for a forked child.
void serveBare(int port);

}  // namespace vorpa::bench
