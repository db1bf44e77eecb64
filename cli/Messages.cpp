/*
 * Gives the status texts in English or, for any other language value, in Chinese. Fixed messages
 * come from a table indexed by the Message value and keyword messages from kResultKeywords, while
 * the remaining functions work an amount, a count or a failure into a text. Checks at compile time
 * guard both tables: the fixed one must follow the order of the enum, and no keyword may lack its
 * English text.
 */
#include "cli/Messages.h"

#include "protocol/CodeReply.h"
#include "service/ResultKeywords.h"
#include "util/Encoding.h"

namespace vorpa::cli {
namespace {

// `id` serves only the order check below; messageText finds a row by its position.
struct MessageText {
    Message id;
    std::string_view chinese;  // the desktop's text where it has one
    std::string_view english;
};

// In the order of Message.
constexpr MessageText kMessages[] = {
    {Message::LoginAccepted, "登陆成功", "logged in"},
    {Message::LoginRefused, "登陆失败", "login failed"},
    {Message::ReleasedAll, "已成功释放所有号码", "all numbers released"},
    {Message::Released, "当前号码已成功释放", "the number has been released"},
    {Message::NothingToRelease, "无需释放,当前已无号码可释放",
     "nothing to release: no number is held"},
    {Message::Blacklisted, "加黑成功", "number blacklisted"},
    {Message::BlacklistFailed, "加黑失败", "blacklisting failed"},
    {Message::BlacklistCleared, "清空成功", "blacklist cleared"},
    {Message::ClearFailed, "清空失败", "clearing the blacklist failed"},
    {Message::IsDownline, "对方是你的下线", "the account is your downline"},
    {Message::NotDownline, "对方不是你的下线", "the account is not your downline"},
    {Message::Transferred, "恭喜你转帐成功", "transfer made"},
    {Message::TransferFailed, "转帐失败", "transfer failed"},
    {Message::LoggedOut, "已退出登录", "logged out"},
    {Message::NoNumber, "服务没有给出号码", "the service gave no number"},
    {Message::NoCodeInSms, "短信中没有找到验证码", "no verification code found in the SMS"},
    {Message::Interrupted, "已中断", "interrupted"},
    {Message::ReleasedAfterInterrupt, "已中断，号码已释放", "interrupted; the number was released"},
    {Message::NoSessionNumbers, "本次登录没有等待中的号码",
     "no number rented since the login is waiting"},
    {Message::NoSmsOnNumber, "没有收到短信：", "no SMS came to "},
    {Message::SessionNumbersReleased, "本次登录的号码已释放",
     "the numbers rented since the login have been released"},
    {Message::RefusedReply, "服务拒绝：", "the service refused: "},
    {Message::NoHeldNumbers, "没有尚未结束的号码", "no number is held"},
    {Message::HistoryOffNoHeld, "历史记录已关闭，不知道哪些号码尚未结束",
     "the history is off: which numbers are held is not known"},
    {Message::OwnedElsewhere, "另一个正在运行的程序正在等待这个号码：",
     "another running program waits on "},
};

// Compares each row's id with its position. If the row of Released were dropped, position 3 would
// hold NothingToRelease, whose value is 4, and the build would stop.
constexpr bool inOrder() {
    std::size_t index = 0;
    for (const MessageText& text : kMessages) {
        if (static_cast<std::size_t>(text.id) != index++) {
            return false;
        }
    }
    // Catches rows missing at the end: OwnedElsewhere has the value 24, so 25 rows are needed. A
    // Message added after it must take its place here.
    return index == static_cast<std::size_t>(Message::OwnedElsewhere) + 1;
}
static_assert(inOrder(), "kMessages must list every Message in its order");

// Without this check an empty English text would show only at run time, as a blank message.
constexpr bool everyKeywordHasEnglish() {
    for (const ResultKeyword& row : kResultKeywords) {
        if (row.english.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(everyKeywordHasEnglish(), "--lang en needs an English text for every keyword");

}  // namespace

std::string_view messageText(Message message, Language language) {
    // The index needs no check for the listed messages, because inOrder has proved that value and
    // position agree. The views point at string literals and stay valid.
    const MessageText& text = kMessages[static_cast<std::size_t>(message)];
    return language == Language::English ? text.english : text.chinese;
}

std::string_view keywordMessage(std::size_t row, Language language) {
    const ResultKeyword& keyword = kResultKeywords.at(row);
    return language == Language::English ? keyword.english : keyword.message;
}

// The amount goes in as it came, without parsing or rounding. "12.50" gives "balance: 12.50", with
// no currency named, or "当前余额为:12.50元".
std::string balanceMessage(std::string_view amountUtf8, Language language) {
    if (language == Language::English) {
        return "balance: " + std::string(amountUtf8);
    }
    return "当前余额为:" + std::string(amountUtf8) + "元";
}

std::string waitProgress(int request, int maxRequests, Language language) {
    if (language == Language::English) {
        return "waiting for the SMS " + std::to_string(request) + "/" + std::to_string(maxRequests);
    }
    return codePollingProgress(request, maxRequests);
}

std::string failureMessage(const ExchangeFailure& failure, Language language) {
    if (language == Language::English) {
        return describeFailureInEnglish(failure);
    }
    // The result must be UTF-8, so the Chinese description is converted, while the English one is
    // returned as it comes.
    return localToUtf8(describeFailure(failure));
}

}  // namespace vorpa::cli
