#include "protocol/CodeReply.h"

#include "service/FormBody.h"
#include "service/ResultKeywordSearch.h"
#include "service/ServiceEndpoint.h"
#include "util/Encoding.h"
#include "util/Text.h"
#include "util/VerificationCode.h"

namespace vorpa {

std::string codeRequestBody(const LoginState& login, std::string_view number, AfterCode after,
                            std::string_view projectId) {
    const bool hold = after == AfterCode::Hold;
    FormBody body(hold ? "getVcodeAndHoldMobilenum" : "getVcodeAndReleaseMobile");
    withLogin(body.field("mobile", number), login);
    if (hold) {
        body.field("next_pid", projectId);
    }
    return body.field("author_uid", ServiceEndpoint::kReferrerAccount).text();
}

bool isAwaitingSms(std::string_view reply) {
    return text::equal(reply, "not_receive");
}

bool isArrivedSms(std::string_view text) {
    return !text::untilNul(text).empty() && !findResultKeyword(text);
}

std::string codePollingProgress(int request, int maxRequests) {
    return "等待短信 " + std::to_string(request) + "/" + std::to_string(maxRequests);
}

CodeReply readCodeReply(const ServiceReply& reply, std::string_view rentedNumber) {
    CodeReply read;
    if (isFailedExchange(reply)) {
        return read;
    }
    if (isAwaitingSms(reply.text)) {
        read.kind = CodeReply::Kind::Awaiting;
        return read;
    }
    if (findResultKeywordInUtf8(reply.text)) {
        read.kind = CodeReply::Kind::Refused;
        read.outcome = refusalOutcome(reply.text);
        return read;
    }
    read.kind = CodeReply::Kind::Sms;
    read.sms = replyTextForHistory(reply.text);
    // The code finder reads GBK; what GBK lacks turns into "?", which is never a digit.
    read.code = findVerificationCode(utf8ToLocal(read.sms), rentedNumber);
    return read;
}

}  // namespace vorpa
