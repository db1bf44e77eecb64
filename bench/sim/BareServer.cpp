/*
 * Runs a libmicrohttpd daemon on loopback whose handler drops the request body and replies with
 * one byte. The calling thread does no serving: it starts the daemon's two pool threads, sleeps
 * until SIGTERM arrives, then stops the daemon.
 */
#include "bench/sim/BareServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>

#include <cstdint>

namespace vorpa::bench {
namespace {

MHD_Result answer(void*, MHD_Connection* connection, const char*, const char*, const char*,
                  const char*, size_t* uploadSize, void** context) {
    // Just its address is used: a non-null context marks a request whose head was already seen.
    static int marker;
    if (*context == nullptr) {
        *context = &marker;  // first call: the head only
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        *uploadSize = 0;  // body read and dropped
        return MHD_YES;
    }
    static char one[] = "1";
    MHD_Response* response = MHD_create_response_from_buffer(1, one, MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=gbk");
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    // The queued reply holds its own reference, so this gives up the handler's.
    MHD_destroy_response(response);
    return queued;
}

}  // namespace

void serveBare(int port) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    // Must come before the daemon starts: its threads inherit the mask, so SIGTERM stays pending
    // for sigwait and does not end the process.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_port = htons(static_cast<std::uint16_t>(port));
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    MHD_Daemon* daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC, static_cast<std::uint16_t>(port), nullptr,
        nullptr, &answer, nullptr, MHD_OPTION_THREAD_POOL_SIZE, 2u, MHD_OPTION_LISTEN_BACKLOG_SIZE,
        1024u, MHD_OPTION_CONNECTION_TIMEOUT, 15u, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<const sockaddr*>(&loopback), MHD_OPTION_END);
    int received = 0;
    sigwait(&stop, &received);
    if (daemon) {
        MHD_stop_daemon(daemon);
    }
}

}  // namespace vorpa::bench
