#include "cli/ArrivalRow.h"

#include <algorithm>

#include "util/Encoding.h"

namespace vorpa::cli {
namespace {

// A text on one line: line breaks and tabs become blanks, so that a line stays NUMBER, CODE and
// SMS.
std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n' || ch == '\t'; },
        ' ');
    return text;
}

}  // namespace

void printArrival(CommandContext& c, const BoardRow& row) {
    const std::string number = localToUtf8(row.number);
    const std::string sms = localToUtf8(row.sms);
    c.out.row({number, row.code, oneLine(sms)});
    c.out.record({{"number", number}, {"code", row.code}, {"sms", sms}});
    runCodeHook(c, number, row.code, sms, localToUtf8(row.project.id));
}

}  // namespace vorpa::cli
