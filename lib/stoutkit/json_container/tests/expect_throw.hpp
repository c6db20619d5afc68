#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

// Checks that a statement throws exactly the given exception type with the given message.
#define EXPECT_THROW_MSG(statement, exception_type, message)                              \
    do {                                                                                   \
        try {                                                                              \
            statement;                                                                     \
            ADD_FAILURE() << "no " #exception_type " thrown";                              \
        } catch (const exception_type& error) {                                            \
            EXPECT_EQ(typeid(exception_type), typeid(error));                              \
            EXPECT_EQ(std::string(message), error.what());                                 \
        }                                                                                  \
    } while (false)
