#pragma once

// EXPECT_THROW_EXACT(statement, type, message): the statement throws exactly `type` (not
// a subclass of it) whose what() is `message`. Any other exception, or none, fails the
// test with what was thrown instead.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>

#define EXPECT_THROW_EXACT(statement, exception_type, message)                                 \
    do {                                                                                        \
        try {                                                                                   \
            statement;                                                                          \
            ADD_FAILURE() << "no exception thrown; expected " #exception_type;                  \
        } catch (const exception_type& tarvik_thrown_) {                                        \
            EXPECT_EQ(typeid(exception_type), typeid(tarvik_thrown_))                           \
                << "expected " #exception_type ", thrown " << typeid(tarvik_thrown_).name();    \
            EXPECT_EQ(std::string(message), tarvik_thrown_.what());                             \
        } catch (const std::exception& tarvik_thrown_) {                                        \
            ADD_FAILURE() << "another exception was thrown: " << typeid(tarvik_thrown_).name()  \
                          << ": " << tarvik_thrown_.what() << "; expected " #exception_type;    \
        } catch (...) {                                                                         \
            ADD_FAILURE() << "another exception was thrown (not a std::exception); expected "   \
                             #exception_type;                                                   \
        }                                                                                       \
    } while (false)
