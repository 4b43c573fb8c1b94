#pragma once

#include <string>

namespace Tovera {

// What the Java bridges ask of the environment component (id 4), which
// implements it beside IComp. Called on any thread (Java threads, and the
// analytics callers' threads): the component answers under its own lock.
class IEnvironmentForJava {
public:
    virtual ~IEnvironmentForJava() = default;

    // The chosen environment's name ("program" ... "production").
    virtual std::string GetEnvironmentName() = 0;
    // The remote-settings text of the tag for the chosen environment, the
    // content-server domain replaced; empty when absent.
    virtual std::string GetTagDataForJava(const std::string& tag) = 0;

protected:
    IEnvironmentForJava() = default;
    IEnvironmentForJava(const IEnvironmentForJava&) = default;
    IEnvironmentForJava& operator=(const IEnvironmentForJava&) = default;
};

// True when component 4 exists, implements IEnvironmentForJava and has
// "production" chosen; false otherwise (no root, no manager, no component).
bool IsProductionEnvironment();

} // namespace Tovera
