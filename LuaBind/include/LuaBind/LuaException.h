#pragma once

#include <stdexcept>
#include <string>

struct lua_State;

namespace LuaBind {

// A Lua error seen from C++: a failed protected call, a failed script load.
//
//   try { callbacks.CallMethod("OnConnected"); }
//   catch (const LuaBind::LuaException& e) { Report(e.what()); }
//
// Thrown on the thread that made the call. When it leaves a bound C++ function the
// binding layer turns it back into a Lua error with the same message, so a Lua error
// travels through C++ and back into Lua unchanged.
class LuaException : public std::runtime_error {
public:
    explicit LuaException(const std::string& message);

    // The error object on top of L's stack as text ("missing error" when there is none
    // or it is neither a string nor a number); pops it.
    static LuaException FromStack(lua_State* L);
};

// A C++ value could not be made from a Lua value. The binding layer reports it to Lua
// as an argument error of the bound function ("bad argument #2 to 'Name' (...)").
class TypeError : public std::runtime_error {
public:
    explicit TypeError(const std::string& message) : std::runtime_error(message) {}
};

// TypeError for a known Lua stack index; thrown by the argument readers.
class ArgError : public TypeError {
public:
    ArgError(int stackIndex, const std::string& message) : TypeError(message), stackIndex_(stackIndex) {}
    int StackIndex() const { return stackIndex_; }

private:
    int stackIndex_;
};

// Misuse of the binding layer itself (a class pushed before it was registered, ...).
class BindError : public std::logic_error {
public:
    explicit BindError(const std::string& message) : std::logic_error(message) {}
};

} // namespace LuaBind
