// Malformed and hostile requests: each is answered with a keyword or an HTTP error, the
// server keeps serving, and the state stays as it was.

#include <gtest/gtest.h>

#include <ostream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/sim/SimHarness.h"
#include "tests/support/CaseName.h"

namespace vorpa::sim::testing {
namespace {

// Sends the server requests that are malformed, forged or no HTTP at all, and checks that the
// answer is a refusal and the state has not moved. Form bodies come from a table: a parameterised
// test logs in, puts the live token into the body, posts it and compares state snapshots taken on
// both sides of the request. Cases that need their own HTTP method, size limit or socket are
// separate tests, with a raw socket helper for bytes that an HTTP client would not send.
struct HostileCase {
    const char* name;
    std::string body;  // "{T}" stands for vorpa's token
    std::string reply;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the case type;
// failures then show the case name instead of raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Each row breaks one thing and keeps the rest valid, so the reply can be traced to that cause.
// HugeProjectId starts with 1001 and exceeds 64 bits, so a parser that stopped early or wrapped
// round could hit a real project. The plus in AmountWithSpaceFromPlus is a space in form encoding,
// which makes the amount " 1". The %00 rows hold plain text here and become a NUL only once the
// server decodes them.
const HostileCase kBodies[] = {
    {"EmptyBody", "", "unknow_error"},
    {"EmptyAction", "action=", "unknow_error"},
    {"ActionWithLineBreak", "action=loginIn%0D%0AX&uid=vorpa&pwd=vorpa123", "unknow_error"},
    {"ActionInOtherCase", "action=LOGININ&uid=vorpa&pwd=vorpa123", "unknow_error"},
    {"BadPercentEscape", "action=getMobilenum&pid=%ZZ&uid=vorpa&token={T}", "parameter_error"},
    {"TruncatedPercentEscape", "action=getMobilenum&pid=1001&uid=vorpa&token={T}%4",
     "parameter_error"},
    {"InvalidGbkEscaped",
     "action=transfer&uid=vorpa&token={T}&transfer_amount=1&transfer_uid=%FF%FF",
     "parameter_error"},
    {"InvalidGbkRaw", "action=loginIn&uid=vorpa\xFF&pwd=vorpa123", "parameter_error"},
    {"LoneGbkLeadByte", "action=transfer&uid=vorpa&token={T}&transfer_amount=1&transfer_uid=\xD0",
     "parameter_error"},
    {"NulInValue", "action=transfer&uid=vorpa&token={T}&transfer_amount=1&transfer_uid=vorpa2%00x",
     "parameter_error"},
    {"NulInPassword", "action=loginIn&uid=vorpa&pwd=vorpa123%00", "parameter_error"},
    {"MissingTarget", "action=transfer&uid=vorpa&token={T}&transfer_amount=1", "parameter_error"},
    {"AmountWithSpaceFromPlus",
     "action=transfer&uid=vorpa&token={T}&transfer_amount=+1&transfer_uid=vorpa2",
     "parameter_error"},
    {"TransferToSelf", "action=transfer&uid=vorpa&token={T}&transfer_amount=1&transfer_uid=vorpa",
     "parameter_error"},
    {"HugeProjectId", "action=getMobilenum&pid=100100000000000000000&uid=vorpa&token={T}",
     "not_found_project"},
    {"NegativeProjectId", "action=getMobilenum&pid=-1001&uid=vorpa&token={T}", "not_found_project"},
    {"TokenOfOneUidOfAnother", "action=getMobilenum&pid=1001&uid=vorpa2&token={T}", "not_login"},
    {"TokenWithoutUid", "action=cancelSMSRecvAll&token={T}", "not_login"},
    {"PasswordAsToken", "action=getUserInfo&uid=vorpa&token=vorpa123", "not_login"},
    {"OnlySeparators", "&&&=&&", "unknow_error"},
};

class SimHostileBody : public ::testing::TestWithParam<HostileCase> {};

TEST_P(SimHostileBody, AnsweredWithKeywordAndStateUnchanged) {
    const HostileCase& c = GetParam();
    SimHarness sim;
    const Session vorpa = sim.login("vorpa", "vorpa123");
    std::string body = c.body;
    // Only the first placeholder is replaced, so a row may hold it once; rows without it go out as
    // written. The 3 is the length of "{T}".
    if (const auto at = body.find("{T}"); at != std::string::npos) {
        body.replace(at, 3, vorpa.token);
    }
    // Taken after the login, so that only the request under test can make the two snapshots
    // differ.
    const std::string before = sim.server().stateSnapshot();
    const Reply reply = sim.postRaw("/do.aspx", body);
    // Refusals of a form request travel as a keyword in a normal 200 answer, not as an HTTP error.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, c.reply);
    EXPECT_EQ(sim.server().stateSnapshot(), before);
    // Still serving.
    EXPECT_NE(sim.call(vorpa, "getUserInfo").body.find("<strong>100.00</strong>"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bodies, SimHostileBody, ::testing::ValuesIn(kBodies),
                         vorpa::testing::NameField());

// Sends raw bytes on a fresh connection and returns the head of the answer, if any came
// (`awaitAnswer` false: closes right after sending).
std::string exchangeRaw(int port, const std::string& bytes, bool awaitAnswer = true) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // The bytes count as sent only if one send call takes them all. MSG_NOSIGNAL turns a
    // connection closed by the server into an error return; without it SIGPIPE would end the test
    // process.
    const bool sent =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    if (sent && awaitAnswer) {
        // Limits each wait for data to five seconds, so a silent server gives an empty or partial
        // answer instead of hanging the test.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[4096];
        ssize_t n = 0;
        // Reads until the blank line that ends the HTTP head, which may arrive split over several
        // reads. A closed connection (0) or a timeout (-1) ends the loop too.
        while (answer.find("\r\n\r\n") == std::string::npos &&
               (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

TEST(SimHostileHttp, WrongMethodsPathsSizesAndGarbage) {
    SimOptions options = testOptions();
    // Small enough that the 2000 padding characters below exceed it, while an ordinary form still
    // fits.
    options.maxBodyBytes = 1024;
    SimHarness sim(options);
    const Session vorpa = sim.login("vorpa", "vorpa123");
    const std::string before = sim.server().stateSnapshot();

    // The same fields would rent a number if posted, so acting on the query string would show up
    // in the final snapshot.
    const Reply get =
        sim.get("/do.aspx?action=getMobilenum&pid=1001&uid=vorpa&token=" + vorpa.token);
    EXPECT_EQ(get.status, 405);
    EXPECT_EQ(get.body, "unknow_error");
    EXPECT_EQ(sim.get("/nothing.aspx").status, 404);

    // A valid rental apart from its padding: the size alone must cause the refusal.
    const std::string big = "action=getMobilenum&pid=1001&uid=vorpa&token=" + vorpa.token +
                            "&pad=" + std::string(2000, 'x');
    EXPECT_EQ(sim.postRaw("/do.aspx", big).status, 413);
    EXPECT_EQ(sim.postRaw("/reg.html", "uid=x&pwd=y&pad=" + std::string(2000, 'x')).status, 413);

    // A body far shorter than it claims, cut off, and bytes that are no HTTP at all.
    const std::string lying =
        "POST /do.aspx HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n"
        "\r\naction=cancelSMSRecvAll&uid=vorpa&token=" +
        vorpa.token;
    // The connection closes straight after sending, so the server is left with a body that never
    // becomes complete.
    exchangeRaw(sim.server().port(), lying, false);
    EXPECT_NE(exchangeRaw(sim.server().port(), "\x16\x03\x01garbage\r\n\r\n").find(" 400 "),
              std::string::npos);

    // One comparison covers all the requests above, so none of them may have left a trace.
    EXPECT_EQ(sim.server().stateSnapshot(), before);
    EXPECT_TRUE(isMobileNumber(sim.rent(vorpa, 1001)));
}

TEST(SimHostileHttp, FormIsReadWhateverTheContentType) {
    SimHarness sim;
    const Reply reply =
        sim.postRaw("/do.aspx", "action=loginIn&uid=vorpa&pwd=vorpa123", "text/plain");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(reply.body.rfind("vorpa|", 0), 0u);
}

}  // namespace
}  // namespace vorpa::sim::testing
