#pragma once

// Finding the verification code in the text of an SMS.
//
// The text is GBK, as every text inside the program (it is what 编辑框_短信内容 holds), up to
// its first NUL: a byte of 0x80 or above starts a two-byte character, so digits, markers and
// points are only recognised at the start of a character. A caller holding UTF-8 converts with
// utf8ToLocal first. Digits count in ASCII and in full width ("０".."９") and come back as
// ASCII.

#include <string>
#include <string_view>

namespace vorpa {

// The code in `sms` as ASCII digits, or the empty text when it holds none.
//
// A candidate is a run of 4 to 8 digits that is not part of a longer run, not part of a
// decimal number such as a price ("1288.00"), and whose digits do not occur in the digits of
// `rentedNumber` (so "尾号5678" or "138****5678" is not taken for the code). The first candidate
// that directly follows a marker ("码", which ends "验证码" and "密码", but not "号码"; or "code"
// in any case) with no other digits in between wins; without one, the first candidate.
std::string findVerificationCode(std::string_view sms, std::string_view rentedNumber = {});

}  // namespace vorpa
