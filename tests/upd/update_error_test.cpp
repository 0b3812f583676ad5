// The words result messages carry for each kind of update failure: users and support read them
// in "Download failed: ValueError: ..." and the like, so they stay the names they have always been.
#include "upd/update_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "base/json_io.h"

namespace {

TEST(UpdateError, EachKindIsWrittenWithItsName)
{
    const std::pair<upd::UpdateErrorKind, const char*> cases[] = {
        {upd::UpdateErrorKind::BadValue, "ValueError: x"},
        {upd::UpdateErrorKind::BadType, "TypeError: x"},
        {upd::UpdateErrorKind::MissingKey, "KeyError: x"},
        {upd::UpdateErrorKind::FileSystem, "OSError: x"},
        {upd::UpdateErrorKind::FileNotFound, "FileNotFoundError: x"},
        {upd::UpdateErrorKind::InvalidSignature, "InvalidSignature: x"},
        {upd::UpdateErrorKind::HttpStatus, "HTTPError: x"},
        {upd::UpdateErrorKind::NoAnswer, "URLError: x"},
        {upd::UpdateErrorKind::UnreadableJson, "JSONDecodeError: x"},
        {upd::UpdateErrorKind::Other, "Error: x"},
    };
    for (const auto& [kind, expected] : cases) {
        const upd::UpdateError error(kind, QStringLiteral("x"));
        EXPECT_EQ(error.kind(), kind);
        EXPECT_EQ(error.kind_and_text(), expected);
        EXPECT_STREQ(error.what(), expected);
        EXPECT_EQ(upd::error_kind_and_text(std::make_exception_ptr(error)), expected);
    }
}

TEST(UpdateError, OtherFailuresAreNamedByWhatTheyAre)
{
    EXPECT_EQ(upd::error_kind_and_text(std::make_exception_ptr(std::runtime_error("disk gone"))), "Error: disk gone");
    EXPECT_EQ(upd::error_kind_and_text(std::make_exception_ptr(42)), "Error: unknown failure");
    try {
        base::parse_json_text("{");
        FAIL() << "no parse error";
    } catch (const base::JsonParseError&) {
        const QString text = upd::error_kind_and_text(std::current_exception());
        EXPECT_TRUE(text.startsWith("JSONDecodeError: ")) << text.toStdString();
    }
}

}  // namespace
