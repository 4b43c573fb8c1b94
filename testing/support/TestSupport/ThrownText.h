#pragma once

#include "Nodrik/Exception.h"

#include <string>

namespace TestSupport {

// What a call throws, as "<function>: <text>" of the Nodrik::Exception, or
// "nothing thrown":
//
//   EXPECT_EQ("Open: Function failed", TestSupport::ThrownText([] { OpenMissing(); }));
//
// Any other exception passes through to the test.
template <class F>
std::string ThrownText(F f)
{
    try {
        f();
    } catch (const Nodrik::Exception& exception) {
        return exception.GetFunction() + ": " + exception.GetText();
    }
    return "nothing thrown";
}

} // namespace TestSupport
