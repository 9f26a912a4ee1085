#pragma once

#include <gtest/gtest.h>

namespace velvet::testing
{
/** Expects call() to throw exactly Exception (or a subclass) with what() equal to message. */
template <typename Exception, typename Call>
void expectThrowWithMessage (Call&& call, const char* message)
{
    try
    {
        call();
        ADD_FAILURE() << "expected \"" << message << "\"";
    }
    catch (const Exception& e)
    {
        EXPECT_STREQ (e.what(), message);
    }
    catch (...)
    {
        ADD_FAILURE() << "wrong exception type for \"" << message << "\"";
    }
}
} // namespace velvet::testing
