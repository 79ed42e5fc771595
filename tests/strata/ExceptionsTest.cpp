/*
 * Tests the exception classes. Socket errors can be caught through their base classes, a socket
 * error carries an error code and a category, and each object builds the system error text when
 * asked for it. In each case, what() returns the message given to the constructor.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "strata/Exceptions.h"

using namespace Strata;

TEST(Exceptions, HierarchyLetsCallersCatchByKind) {
    try {
        throw CSockExceptionToutRead("Timeout for read from socket");
    } catch (const CException_tree& e) {
        EXPECT_STREQ(e.what(), "Timeout for read from socket");
        EXPECT_EQ(e.GetMessageText(), "Timeout for read from socket");
    }
    try {
        // The category value 9 is passed in and read back unchanged.
        throw CSockException("Could not connect to remote host", ECONNREFUSED, 9);
    } catch (const CIOException& e) {
        EXPECT_EQ(e.GetErrorCode(), ECONNREFUSED);
        EXPECT_EQ(dynamic_cast<const CSockException&>(e).GetCategory(), 9);
    }
    EXPECT_THROW(throw CException_tree("x"), std::exception);
}

TEST(Exceptions, SystemTextIsMadeWhenAskedAndSurvivesCopies) {
    const CIOException none("Can't open file 'x'");
    EXPECT_EQ(none.GetErrorCode(), 0);
    // With error code 0 the system text is the empty string.
    EXPECT_STREQ(none.GetSystemErrorText(), "");

    const CIOException missing("Not exists file - 'x'", ENOENT);
    const std::string sText = missing.GetSystemErrorText();
    EXPECT_FALSE(sText.empty());
    const CIOException copy(missing);  // a copy makes its own text
    EXPECT_EQ(copy.GetSystemErrorText(), sText);
    // The copy returns the same text from a different address, so its text is stored in the copy
    // itself.
    EXPECT_NE(static_cast<const void*>(copy.GetSystemErrorText()), static_cast<const void*>(missing.GetSystemErrorText()));
    EXPECT_STREQ(copy.what(), "Not exists file - 'x'");
}
