#pragma once

#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "LuaBind/LuaException.h"

namespace LuaBind {

// What LuaBind knows of a registered C++ class, the same for every Lua state.
struct ClassInfo {
    std::string name;
    const ClassInfo* base = nullptr;      // set by DeriveClass
    void* (*castToBase)(void*) = nullptr; // pointer adjustment to the base
};

template <class T>
ClassInfo& ClassInfoOf()
{
    static ClassInfo info;
    return info;
}

// The object behind one Lua userdata. Who owns the object depends on the holder:
// Lua (the object lives inside the userdata, destroyed by __gc), a shared_ptr held by
// the userdata, a weak_ptr (calls on an expired object raise a Lua error), or nobody
// (a plain pointer whose object C++ keeps alive longer than Lua uses it).
class ObjectHolder {
public:
    explicit ObjectHolder(const ClassInfo* cls) : cls_(cls) {}
    ObjectHolder(const ObjectHolder&) = delete;
    ObjectHolder& operator=(const ObjectHolder&) = delete;
    virtual ~ObjectHolder() = default;

    const ClassInfo* Class() const { return cls_; }

    // The object as a pointer to the class it was pushed as; nullptr when it has expired.
    // keepAlive receives an owner that keeps the object alive while it is used.
    virtual void* Get(std::shared_ptr<void>* keepAlive) = 0;

    // The owning shared pointer, when the object is shared (or weak and still alive).
    virtual std::shared_ptr<void> Owner() { return nullptr; }

private:
    const ClassInfo* cls_;
};

// kFixedObject: Get() always answers the same pointer, so the userdata keeps it
// beside the holder and a call reaches the object without asking.
template <class T>
class LuaOwnedHolder final : public ObjectHolder {
public:
    static constexpr bool kFixedObject = true;
    template <class... Args>
    explicit LuaOwnedHolder(Args&&... args)
        : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(std::forward<Args>(args)...)
    {
    }
    void* Get(std::shared_ptr<void>*) override { return &object_; }

private:
    T object_;
};

template <class T>
class UnownedHolder final : public ObjectHolder {
public:
    static constexpr bool kFixedObject = true;
    explicit UnownedHolder(T* object) : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(object) {}
    void* Get(std::shared_ptr<void>*) override { return const_cast<std::remove_const_t<T>*>(object_); }

private:
    T* object_;
};

template <class T>
class SharedHolder final : public ObjectHolder {
public:
    static constexpr bool kFixedObject = true;
    explicit SharedHolder(std::shared_ptr<T> object)
        : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(std::move(object))
    {
    }
    void* Get(std::shared_ptr<void>*) override { return const_cast<std::remove_const_t<T>*>(object_.get()); }
    std::shared_ptr<void> Owner() override { return std::const_pointer_cast<std::remove_const_t<T>>(object_); }

private:
    std::shared_ptr<T> object_;
};

template <class T>
class WeakHolder final : public ObjectHolder {
public:
    static constexpr bool kFixedObject = false;
    explicit WeakHolder(std::weak_ptr<T> object)
        : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(std::move(object))
    {
    }
    void* Get(std::shared_ptr<void>* keepAlive) override
    {
        auto locked = std::const_pointer_cast<std::remove_const_t<T>>(object_.lock());
        void* raw = locked.get();
        if (keepAlive) *keepAlive = std::move(locked);
        return raw;
    }
    std::shared_ptr<void> Owner() override { return std::const_pointer_cast<std::remove_const_t<T>>(object_.lock()); }

private:
    std::weak_ptr<T> object_;
};

namespace Detail {

// Marks the userdata LuaBind made, by its address: only C code can write userdata
// bytes, and no other code has a reason to write this one.
inline const char kUserdataMark = 0;

// Userdata layout: this header, then the holder, aligned for its type. The holder
// pointer is cleared by __gc, so a resurrected userdata reads as collected; the
// object pointer (for holders with a fixed object: the object as the class it was
// pushed as) means nothing without it.
struct UserdataHeader {
    ObjectHolder* holder;
    void* object;
    const ClassInfo* cls; // the class pushed as
    const char* mark;     // &kUserdataMark
};

// The instance metatable of T in L, or BindError when T was not registered there.
void PushInstanceMetatable(lua_State* L, const ClassInfo* cls);

template <class Holder, class... Args>
Holder* NewUserdata(lua_State* L, const ClassInfo* cls, Args&&... args)
{
    constexpr size_t kAlign = alignof(Holder);
    constexpr size_t kSize = sizeof(UserdataHeader) + sizeof(Holder) + kAlign;
    PushInstanceMetatable(L, cls); // first: it throws for an unregistered class
    void* raw = lua_newuserdata(L, kSize);
    auto* header = static_cast<UserdataHeader*>(raw);
    header->holder = nullptr;
    header->object = nullptr;
    header->cls = cls;
    header->mark = &kUserdataMark;
    void* place = static_cast<char*>(raw) + sizeof(UserdataHeader);
    size_t space = kSize - sizeof(UserdataHeader);
    place = std::align(kAlign, sizeof(Holder), place, space);
    Holder* holder;
    try {
        holder = new (place) Holder(std::forward<Args>(args)...);
    } catch (...) {
        lua_pop(L, 2); // the bare userdata has no __gc and nothing to destroy
        throw;
    }
    header->holder = holder;
    if constexpr (Holder::kFixedObject) header->object = holder->Get(nullptr);
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_remove(L, -2);
    return holder;
}

// The holder of a LuaBind userdata at index, nullptr when the value is something else.
// Throws TypeError for a userdata whose object has been collected.
ObjectHolder* ToHolder(lua_State* L, int index);

// Adjusts p, an object of class from, to a pointer of class to; nullptr when to is
// not from or one of its bases.
void* CastTo(void* p, const ClassInfo* from, const ClassInfo* to);

// The object at index as a pointer of class cls; nullptr for nil when allowNil.
// Throws ArgError (index) for anything else and for an expired weak object.
void* CheckObject(lua_State* L, int index, const ClassInfo* cls, bool allowNil, std::shared_ptr<void>* keepAlive);

// CheckObject for self (stack index 1) of a method bound on cls: a live object
// pushed as exactly that class with a fixed object is read straight from its
// userdata, in two calls; everything else (a derived class, a weakly held or
// collected object, any other value) takes the general path, which also words the
// errors. lua_touserdata is null for all but userdata, and lua_objlen is 0 for a
// light one, so only a full userdata large enough has its header read.
inline void* CheckSelf(lua_State* L, const ClassInfo* cls, std::shared_ptr<void>* keepAlive)
{
    if (const auto* header = static_cast<const UserdataHeader*>(lua_touserdata(L, 1))) {
        if (lua_objlen(L, 1) >= sizeof(UserdataHeader) && header->mark == &kUserdataMark && header->cls == cls &&
            header->holder && header->object) {
            return header->object;
        }
    }
    return CheckObject(L, 1, cls, false, keepAlive);
}

} // namespace Detail
} // namespace LuaBind
