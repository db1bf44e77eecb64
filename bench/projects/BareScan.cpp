#include "bench/projects/BareScan.h"

namespace vorpa::bench {

BareScan::BareScan(std::string_view pattern) {
    // The matcher's options with the program's defaults: UTF, case ignored, multiline, and
    // only a line feed ends a line.
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_CASELESS | PCRE2_MULTILINE, &error, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (code_ == nullptr) {
        return;
    }
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
}

BareScan::~BareScan() {
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
}

void BareScan::scan(std::string_view subject, std::vector<GroupSpans>& spans, bool checkUtf8) {
    spans.clear();
    const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
    PCRE2_SIZE offset = 0;
    // The JIT fast path checks nothing; pcre2_match checks the whole subject for valid UTF-8
    // (when not told otherwise) and then runs the same JIT code.
    bool fastPath = jit_ && !checkUtf8;
    uint32_t options = 0;
    while (offset <= subject.size()) {
        const int rc =
            fastPath
                ? pcre2_jit_match(code_, text, subject.size(), offset, options, matchData_, nullptr)
                : pcre2_match(code_, text, subject.size(), offset, options, matchData_, nullptr);
        if (rc < 0) {
            break;
        }
        fastPath = jit_;
        options = PCRE2_NO_UTF_CHECK;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_);
        spans.push_back({ovector[2], ovector[3], ovector[4], ovector[5]});
        // The pattern cannot match empty; step on all the same should it ever do.
        offset = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
}

}  // namespace vorpa::bench
