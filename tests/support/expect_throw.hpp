#pragma once

// The exact-exception assertion of the test suite.
//
// EXPECT_THROW_EXACT(statement, type, message): the statement throws exactly `type` (not
// a subclass of it) whose what() matches `message`: the exact text, or a gMock matcher of
// the text where it holds a part made at run time (a temporary file name, the system's
// wording of a transport failure). Any other exception, or none, fails the test with what
// was thrown instead.
//
// tarvik_test::expect_throw_exact<type>(callable, message, inspect) makes the same checks
// and then hands the exception to `inspect`, for checks of its other members:
//
//     tarvik_test::expect_throw_exact<http_request_exception>(
//         [&] { client.get(req); }, "Couldn't connect to server",
//         [&](const http_request_exception& e) { EXPECT_EQ(url, e.req().url()); });

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>

namespace tarvik_test {

template <typename Exception, typename Statement, typename Message, typename Inspect>
void expect_throw_exact(Statement&& statement, const Message& message, Inspect&& inspect)
{
    const ::testing::Matcher<const std::string&> text(message);
    try {
        statement();
        ADD_FAILURE() << "no exception thrown; expected " << typeid(Exception).name();
    } catch (const Exception& thrown) {
        if (typeid(Exception) != typeid(thrown)) {
            ADD_FAILURE() << "expected " << typeid(Exception).name() << ", thrown "
                          << typeid(thrown).name() << ": " << thrown.what();
            return;
        }
        EXPECT_THAT(std::string(thrown.what()), text);
        inspect(thrown);
    } catch (const std::exception& thrown) {
        ADD_FAILURE() << "another exception was thrown: " << typeid(thrown).name() << ": "
                      << thrown.what() << "; expected " << typeid(Exception).name();
    } catch (...) {
        ADD_FAILURE() << "another exception was thrown (not a std::exception); expected "
                      << typeid(Exception).name();
    }
}

template <typename Exception, typename Statement, typename Message>
void expect_throw_exact(Statement&& statement, const Message& message)
{
    expect_throw_exact<Exception>(static_cast<Statement&&>(statement), message,
                                  [](const Exception&) {});
}

}  // namespace tarvik_test

#define EXPECT_THROW_EXACT(statement, exception_type, message)                                 \
    do {                                                                                        \
        SCOPED_TRACE(#statement);                                                               \
        ::tarvik_test::expect_throw_exact<exception_type>([&] { statement; }, (message));      \
    } while (false)
