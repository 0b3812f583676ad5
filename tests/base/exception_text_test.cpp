/*
 * Checks the texts made for exceptions of standard and other types, each passed as the
 * exception_ptr that thrown() obtains by really throwing the value.
 */
#include "base/exception_text.h"

#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct Custom {
    int code = 7;
};

template <typename T>
std::exception_ptr thrown(T value)
{
    try {
        throw value;
    } catch (...) {
        // current_exception gives a null pointer outside a handler, so it is called here.
        return std::current_exception();
    }
}

TEST(ExceptionText, ValuesThatAreNoStandardExceptionAreNamedUsefully)
{
    EXPECT_EQ(base::exception_trace_text(thrown(std::runtime_error("disk gone"))), "std::runtime_error: disk gone");
    EXPECT_EQ(base::exception_trace_text(thrown("no display")), "const char*: no display");
    EXPECT_EQ(base::exception_trace_text(thrown(std::string("bad state"))), "std::string: bad state");
    // The expected bytes c3 a9 are U+00E9 in UTF-8.
    EXPECT_EQ(base::exception_trace_text(thrown(QStringLiteral("caf\u00e9"))), "QString: caf\xc3\xa9");
    EXPECT_EQ(base::exception_trace_text(thrown(42)), "int: 42");
    EXPECT_EQ(base::exception_type_name(thrown(Custom{})), "thrown value of type (anonymous namespace)::Custom");
}

}  // namespace
