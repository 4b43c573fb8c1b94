#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "LuaBind/Binding.h"
#include "LuaBind/Function.h"
#include "LuaBind/LuaRef.h"
#include "LuaBind/ObjectHolder.h"

namespace LuaBind {

template <class T>
class Class;

// Registers functions and classes into a Lua table (the globals or a nested table).
//
//   LuaBind::GetGlobalNamespace(L)
//       .BeginNamespace("Tovera")
//           .AddFunction("GetFileMgr", &FileManager::GetCompForLua)
//           .BeginClass<FileManager>("FileManager")
//               .AddConstructor<>()
//               .AddFunction("LoadGameData", &FileManager::LoadGameData)
//               .AddFunction("IsFileExist", &FileManager::IsFileExist)
//           .EndClass()
//       .EndNamespace();
//
// A namespace that exists already is reopened, so several components can add to
// "Tovera". Registering throws BindError on misuse (a base class not registered yet,
// a name taken by something that is no table).
class Namespace {
public:
    Namespace BeginNamespace(const char* name) const;
    Namespace EndNamespace() const; // BindError at the global level

    // Any free callable: a function pointer, a lambda, a std::function; or a
    // lua_CFunction, which then reads the stack itself.
    template <class F>
    Namespace& AddFunction(const char* name, F fn)
    {
        lua_State* L = State();
        Table().Push(L);
        Detail::PushFunction(L, name, std::move(fn));
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
        return *this;
    }

    // A value copied into the table (numbers, strings, tables through LuaRef, ...).
    template <class V>
    Namespace& AddConstant(const char* name, const V& value)
    {
        Table().RawSet(name, value);
        return *this;
    }

    template <class T>
    Class<T> BeginClass(const char* name);

    // Class D with every method and property of its registered base B.
    template <class D, class B>
    Class<D> DeriveClass(const char* name);

    const LuaRef& Table() const { return path_.back(); }
    lua_State* State() const { return path_.back().State(); }

private:
    friend Namespace GetGlobalNamespace(lua_State* L);
    template <class T>
    friend class Class;

    explicit Namespace(std::vector<LuaRef> path) : path_(std::move(path)) {}

    std::vector<LuaRef> path_; // the globals first, this namespace's table last
};

// The globals table as a namespace. The first call on a state sets LuaBind up there;
// make it on the main thread.
Namespace GetGlobalNamespace(lua_State* L);

namespace Detail {

// Creates (or finds, when it exists in L already) the Lua side of a class: the
// instance metatable kept in the registry under cls, the class table with its methods
// and static functions, the getter and setter tables. base, when given, must be
// registered in L; lookups fall through to it. Leaves the class table on the stack.
void OpenClass(lua_State* L, const ClassInfo* cls, const ClassInfo* base);

// Pushes the class table, getter table or setter table of a registered class.
void PushClassTable(lua_State* L, const ClassInfo* cls);
void PushGetterTable(lua_State* L, const ClassInfo* cls);
void PushSetterTable(lua_State* L, const ClassInfo* cls);

// Sets the constructor (the function on top, popped) as __call of the class table.
void SetConstructor(lua_State* L, const ClassInfo* cls);

} // namespace Detail

// Builder for one class; EndClass() goes back to the namespace. Give a class its
// properties before deriving other classes from it (derived classes see the base's
// properties when they are registered).
//
// Objects reach Lua as T* (C++ keeps them alive), std::shared_ptr<T> (Lua shares
// ownership), std::weak_ptr<T> (an expired object raises a Lua error when used) or by
// value / through a constructor (owned by Lua, destroyed by __gc).
template <class T>
class Class {
public:
    // Tovera.T(args...) makes a T owned by Lua.
    template <class... Args>
    Class& AddConstructor()
    {
        lua_State* L = State();
        Detail::PushBinding<Detail::ConstructorBinding<T, false, Args...>>(L, Info().name);
        Detail::SetConstructor(L, &Info());
        return *this;
    }

    // Tovera.T(args...) makes a T held by a std::shared_ptr, so the object can also be
    // handed to C++ functions that take std::shared_ptr<T>.
    template <class... Args>
    Class& AddSharedConstructor()
    {
        lua_State* L = State();
        Detail::PushBinding<Detail::ConstructorBinding<T, true, Args...>>(L, Info().name);
        Detail::SetConstructor(L, &Info());
        return *this;
    }

    // A method: a member function of T (or of one of its bases), int (T::*)(lua_State*)
    // for a method that reads the stack itself (self at index 1), or a free callable
    // whose first parameter is T* or T&.
    template <class F>
    Class& AddFunction(const char* name, F fn)
    {
        lua_State* L = State();
        Detail::PushClassTable(L, &Info());
        Detail::PushMethod<T>(L, name, std::move(fn));
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
        return *this;
    }

    // A function of the class table: Tovera.T.name(args...).
    template <class F>
    Class& AddStaticFunction(const char* name, F fn)
    {
        lua_State* L = State();
        Detail::PushClassTable(L, &Info());
        Detail::PushFunction(L, name, std::move(fn));
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
        return *this;
    }

    // A data member as object.name; read-only unless writable.
    template <class V, class Owner, class = std::enable_if_t<!std::is_function_v<V>>>
    Class& AddProperty(const char* name, V Owner::*member, bool writable = true)
    {
        static_assert(std::is_base_of_v<Owner, T>, "LuaBind: member of another class");
        AddGetter(name, [member](const T& self) -> V { return self.*member; });
        if (writable) AddSetter(name, [member](T& self, V value) { self.*member = std::move(value); });
        return *this;
    }

    // A property read through a getter (a const member function or a callable taking
    // const T&) and, when given, written through a setter.
    template <class G>
    Class& AddProperty(const char* name, G getter)
    {
        AddGetter(name, std::move(getter));
        return *this;
    }
    template <class G, class S>
    Class& AddProperty(const char* name, G getter, S setter)
    {
        AddGetter(name, std::move(getter));
        AddSetter(name, std::move(setter));
        return *this;
    }

    Namespace EndClass() { return std::move(namespace_); }

private:
    friend class Namespace;
    explicit Class(Namespace ns) : namespace_(std::move(ns)) {}

    static ClassInfo& Info() { return ClassInfoOf<T>(); }
    lua_State* State() const { return namespace_.State(); }

    template <class G>
    void AddGetter(const char* name, G getter)
    {
        lua_State* L = State();
        Detail::PushGetterTable(L, &Info());
        Detail::PushMethod<T>(L, name, std::move(getter));
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
    template <class S>
    void AddSetter(const char* name, S setter)
    {
        lua_State* L = State();
        Detail::PushSetterTable(L, &Info());
        Detail::PushMethod<T>(L, name, std::move(setter));
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }

    Namespace namespace_;
};

template <class T>
Class<T> Namespace::BeginClass(const char* name)
{
    static_assert(std::is_class_v<T> && !std::is_const_v<T>, "LuaBind: register a plain class");
    lua_State* L = State();
    ClassInfo& info = ClassInfoOf<T>();
    if (info.name.empty()) info.name = name;
    Table().Push(L);
    Detail::OpenClass(L, &info, nullptr);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    return Class<T>(*this);
}

template <class D, class B>
Class<D> Namespace::DeriveClass(const char* name)
{
    static_assert(std::is_base_of_v<B, D> && !std::is_same_v<B, D>, "LuaBind: B must be a base of D");
    lua_State* L = State();
    ClassInfo& info = ClassInfoOf<D>();
    if (info.name.empty()) info.name = name;
    info.base = &ClassInfoOf<B>();
    info.castToBase = [](void* p) -> void* { return static_cast<B*>(static_cast<D*>(p)); };
    Table().Push(L);
    try {
        Detail::OpenClass(L, &info, &ClassInfoOf<B>());
    } catch (const BindError&) {
        lua_pop(L, 1);
        throw;
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    return Class<D>(*this);
}

} // namespace LuaBind
