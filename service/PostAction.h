#pragma once

#include <string>
#include <string_view>

#include "service/ServiceClient.h"
#include "service/ServiceEndpoint.h"

namespace vorpa {

// One service exchange: POST `body` to the action endpoint on `client` and return the reply
// as received. A failed exchange shows only as an empty (or partial) reply.
std::string postAction(ServiceClient& client, const ServiceEndpoint& endpoint,
                       std::string_view body);

// postAction for a reply that only the caller keeps: it is handed over, not copied, and the
// client holds no copy of it afterwards (its response text is empty). For replies that may run
// to megabytes, such as the project list.
std::string postActionHandingOver(ServiceClient& client, const ServiceEndpoint& endpoint,
                                  std::string_view body);

}  // namespace vorpa
