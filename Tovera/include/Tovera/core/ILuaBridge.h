#pragma once

namespace Tovera {

// A component that offers a Lua class. CompMgr calls RegisterLua() once per
// run for each component id, on its first start.
class ILuaBridge {
public:
    virtual ~ILuaBridge() = default;
    virtual void RegisterLua() = 0;

protected:
    ILuaBridge() = default;
    ILuaBridge(const ILuaBridge&) = default;
    ILuaBridge& operator=(const ILuaBridge&) = default;
};

} // namespace Tovera
