#pragma once

// Readable names for the cases of a parameterised test: what `ctest -R` matches and what a
// failure report shows, instead of the case's bytes in hex.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace vorpa::testing {

// `label` made a valid test name (letters, digits and "_" only). Letters, digits and "_" stay;
// a blank becomes "_"; "-", "+" and "." are spelled "Minus", "Plus" and "Dot"; any other byte
// becomes "_XX" (its value in hex), so that different labels keep different names. An empty
// label is "Empty". GoogleTest refuses a table whose names repeat, so a clash cannot go unseen.
inline std::string caseName(std::string_view label) {
    if (label.empty()) {
        return "Empty";
    }
    std::string name;
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= 'a' && byte <= 'z') || byte == '_') {
            name += c;
        } else if (byte == ' ') {
            name += '_';
        } else if (byte == '-') {
            name += "Minus";
        } else if (byte == '+') {
            name += "Plus";
        } else if (byte == '.') {
            name += "Dot";
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02X", byte);
            name += hex;
        }
    }
    return name;
}

// For INSTANTIATE_TEST_SUITE_P: names each case by its `name` field.
struct NameField {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return caseName(info.param.name);
    }
};

// For a table of plain texts: names each case by the text itself.
struct TextName {
    template <typename Text>
    std::string operator()(const ::testing::TestParamInfo<Text>& info) const {
        return caseName(info.param);
    }
};

}  // namespace vorpa::testing
