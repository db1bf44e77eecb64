#pragma once

// The yardstick of the project-list loading: PCRE2 alone (JIT when available) scanning a
// UTF-8 reply with the project pattern, collecting where both groups stand in every match.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace vorpa::bench {

struct GroupSpans {
    std::size_t idBegin, idEnd, titleBegin, titleEnd;
};

class BareScan {
  public:
    explicit BareScan(std::string_view pattern);
    ~BareScan();
    BareScan(const BareScan&) = delete;
    BareScan& operator=(const BareScan&) = delete;

    bool valid() const { return code_ != nullptr; }
    bool usesJit() const { return jit_; }

    // Every non-overlapping match from the left, in order, into `spans` (emptied first; its
    // capacity is kept so that a repeated scan measures the scan, not the allocator). With
    // `checkUtf8` PCRE2 first checks that the subject is valid UTF-8, as it must be told to for
    // a text from outside; without, the subject is taken as valid.
    void scan(std::string_view subject, std::vector<GroupSpans>& spans, bool checkUtf8 = false);

  private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* matchData_ = nullptr;
    bool jit_ = false;
};

}  // namespace vorpa::bench
