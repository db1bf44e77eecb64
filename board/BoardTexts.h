#pragma once

// How a board row reads, for a window's table and the command line. Texts are GBK.

#include <string>
#include <string_view>

#include "board/BoardRow.h"

namespace vorpa {

// The state column: "等待短信 3/37", "短信已到", "已保留，等第二条短信", "已释放", "已加黑",
// "已放弃", or the refusal's message.
std::string rowStateText(const BoardRow& row);

// What a refusal says: the message of the result keyword the reply holds, else the reply's
// first line.
std::string refusalMessage(std::string_view gbkReply);

// Why the row stands as it does beside its state, if anything: the last exchange's failure,
// else the last action's notice.
std::string rowReason(const BoardRow& row);

// The state's stable name for scripts: "waiting", "arrived", "kept", "released",
// "blacklisted", "gave-up", "refused".
std::string_view rowStateName(RowState state);

}  // namespace vorpa
