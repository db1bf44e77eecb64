#pragma once

// The exact form body of every action the client sends, written out once for the tests of the
// desktop's request functions and of vorpa-cli: field order differs between actions and is part
// of what the service reads. Each function takes the values in the order they go out, already
// as they appear on the wire (GBK, percent-encoded where the encoding changes them). Header-only,
// so that every test folder can use it.

#include <initializer_list>
#include <string>
#include <string_view>

namespace vorpa::testing::body {

// The login, number and project most body tests send.
inline constexpr std::string_view kUid = "u123";
inline constexpr std::string_view kToken = "tok456";
inline constexpr std::string_view kMobile = "13812345678";
inline constexpr std::string_view kPid = "1001";

// The referrer every code request names.
inline constexpr std::string_view kAuthorUid = "qemvo7";

namespace detail {

inline std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) {
        out += part;
    }
    return out;
}

}  // namespace detail

inline std::string loginIn(std::string_view uid, std::string_view pwd) {
    return detail::join({"action=loginIn&uid=", uid, "&pwd=", pwd});
}

inline std::string getAllProjectToBind() {
    return "action=getAllProjectToBind&key=";
}

inline std::string getUserInfo(std::string_view uid, std::string_view token) {
    return detail::join({"action=getUserInfo&uid=", uid, "&token=", token});
}

inline std::string getMobilenum(std::string_view pid, std::string_view uid,
                                std::string_view token) {
    return detail::join({"action=getMobilenum&pid=", pid, "&uid=", uid, "&token=", token});
}

inline std::string getRecvingInfo(std::string_view pid, std::string_view uid,
                                  std::string_view token) {
    return detail::join({"action=getRecvingInfo&pid=", pid, "&uid=", uid, "&token=", token});
}

inline std::string getVcodeAndReleaseMobile(std::string_view mobile, std::string_view uid,
                                            std::string_view token) {
    return detail::join({"action=getVcodeAndReleaseMobile&mobile=", mobile, "&uid=", uid,
                         "&token=", token, "&author_uid=", kAuthorUid});
}

inline std::string getVcodeAndHoldMobilenum(std::string_view mobile, std::string_view uid,
                                            std::string_view token, std::string_view nextPid) {
    return detail::join({"action=getVcodeAndHoldMobilenum&mobile=", mobile, "&uid=", uid,
                         "&token=", token, "&next_pid=", nextPid, "&author_uid=", kAuthorUid});
}

inline std::string cancelSMSRecv(std::string_view mobile, std::string_view token,
                                 std::string_view uid) {
    return detail::join({"action=cancelSMSRecv&mobile=", mobile, "&token=", token, "&uid=", uid});
}

inline std::string cancelSMSRecvAll(std::string_view token, std::string_view uid) {
    return detail::join({"action=cancelSMSRecvAll&token=", token, "&uid=", uid});
}

inline std::string addIgnoreList(std::string_view pid, std::string_view mobiles,
                                 std::string_view uid, std::string_view token) {
    return detail::join(
        {"action=addIgnoreList&pid=", pid, "&mobiles=", mobiles, "&uid=", uid, "&token=", token});
}

inline std::string clearIgnoreList(std::string_view pid, std::string_view uid,
                                   std::string_view token) {
    return detail::join({"action=clearIgnoreList&pid=", pid, "&uid=", uid, "&token=", token});
}

inline std::string transfer(std::string_view uid, std::string_view token, std::string_view amount,
                            std::string_view toUid) {
    return detail::join({"action=transfer&uid=", uid, "&token=", token, "&transfer_amount=", amount,
                         "&transfer_uid=", toUid});
}

inline std::string checkUserRefer(std::string_view account, std::string_view referrer) {
    return detail::join({"action=checkUserRefer&u=", account, "&r_u=", referrer});
}

}  // namespace vorpa::testing::body
