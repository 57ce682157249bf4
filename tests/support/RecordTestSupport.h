#pragma once
// A table runner for the reading rules every record shares: each case is a JSON text and either
// "decodes" or the DecodingError kind and key path it must fail with.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>

#include "platform/JsonCoding.h"

namespace orvtest {

struct DecodeCase {
    const char* name;
    const char* json;
    std::optional<orv::json::DecodingError::Kind> error;  // nullopt: decodes
    const char* path = "";
};

constexpr std::optional<orv::json::DecodingError::Kind> decodes = std::nullopt;
constexpr auto keyNotFound = orv::json::DecodingError::keyNotFound;
constexpr auto valueNotFound = orv::json::DecodingError::valueNotFound;
constexpr auto typeMismatch = orv::json::DecodingError::typeMismatch;
constexpr auto dataCorrupted = orv::json::DecodingError::dataCorrupted;

// Decodes every case as T; `check` looks at each record that decodes.
template <class T>
void expectDecoding(std::initializer_list<DecodeCase> cases,
                    const std::function<void(const T&)>& check = {}) {
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const T value = orv::json::decodeDocument<T>(c.json);
            EXPECT_FALSE(c.error.has_value()) << "decoded although it should fail at " << c.path;
            if (check && !c.error) check(value);
        } catch (const orv::json::DecodingError& e) {
            ASSERT_TRUE(c.error.has_value()) << e.detail().toStdString();
            EXPECT_EQ(e.kind(), *c.error) << e.detail().toStdString();
            EXPECT_EQ(e.codingPath(), QString::fromUtf8(c.path));
        }
    }
}

template <class T>
T roundTrip(const T& value) {
    return orv::json::decodeDocument<T>(orv::json::encodeDocument(value));
}

}  // namespace orvtest
