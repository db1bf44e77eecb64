/*
 * Sends one POST and returns the reply text, either copied from the client or moved out of it.
 */
#include "service/PostAction.h"

namespace vorpa {

std::string postAction(ServiceClient& client, const ServiceEndpoint& endpoint,
                       std::string_view body) {
    client.open("POST", endpoint.actionUrl());
    // The result of open needs no check: after a failed one send fails too, and the reply is
    // empty.
    client.send(body);
    return client.responseText();
}

std::string postActionHandingOver(ServiceClient& client, const ServiceEndpoint& endpoint,
                                  std::string_view body) {
    client.open("POST", endpoint.actionUrl());
    client.send(body);
    return client.takeResponseText();
}

}  // namespace vorpa
