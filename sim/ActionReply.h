#pragma once

// What the simulator answers to one request, before it goes on the wire.

#include <string>
#include <string_view>

namespace vorpa::sim {

enum class Charset { Gbk, Utf8 };

struct ActionReply {
    std::string body;  // UTF-8; converted to GBK on the wire when `charset` says so
    Charset charset = Charset::Gbk;
    std::string mediaType = "text/plain";
    std::string outcome;        // for the request log; never a password or token
    std::string sessionCookie;  // set by a successful login
};

// A plain reply made of one word (a result keyword, "1", a count), logged as it is.
inline ActionReply keywordReply(std::string_view word) {
    ActionReply reply;
    reply.body = std::string(word);
    reply.outcome = std::string(word);
    return reply;
}

}  // namespace vorpa::sim
