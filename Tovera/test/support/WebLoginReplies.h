#pragma once

#include <string>

#include "Tovera/components/WebLoginExchange.h"

namespace TestSupport {

// A reply as the request queue hands it over: 2xx and 3xx succeed, from
// 400 up the queue's "HTTP status N" failure.
inline Tovera::WebLoginReply ReplyWith(long status, const std::string& body, const std::string& header = "")
{
    Tovera::WebLoginReply reply;
    reply.ok = status >= 200 && status < 400;
    reply.status = status;
    reply.body = body;
    reply.header = header;
    reply.error = status >= 400 ? "HTTP status " + std::to_string(status) : "";
    return reply;
}

// A transport failure: no status, the client's error text.
inline Tovera::WebLoginReply BrokenReply(const std::string& error)
{
    Tovera::WebLoginReply reply;
    reply.error = error;
    return reply;
}

} // namespace TestSupport
