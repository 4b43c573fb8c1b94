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
  const ClassInfo* base = nullptr;          // set by DeriveClass
  void* (*castToBase)(void*) = nullptr;     // pointer adjustment to the base
};

template <class T>
ClassInfo& ClassInfoOf() {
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

template <class T>
class LuaOwnedHolder final : public ObjectHolder {
 public:
  template <class... Args>
  explicit LuaOwnedHolder(Args&&... args)
      : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(std::forward<Args>(args)...) {}
  void* Get(std::shared_ptr<void>*) override { return &object_; }

 private:
  T object_;
};

template <class T>
class UnownedHolder final : public ObjectHolder {
 public:
  explicit UnownedHolder(T* object) : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(object) {}
  void* Get(std::shared_ptr<void>*) override {
    return const_cast<std::remove_const_t<T>*>(object_);
  }

 private:
  T* object_;
};

template <class T>
class SharedHolder final : public ObjectHolder {
 public:
  explicit SharedHolder(std::shared_ptr<T> object)
      : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(std::move(object)) {}
  void* Get(std::shared_ptr<void>*) override {
    return const_cast<std::remove_const_t<T>*>(object_.get());
  }
  std::shared_ptr<void> Owner() override {
    return std::const_pointer_cast<std::remove_const_t<T>>(object_);
  }

 private:
  std::shared_ptr<T> object_;
};

template <class T>
class WeakHolder final : public ObjectHolder {
 public:
  explicit WeakHolder(std::weak_ptr<T> object)
      : ObjectHolder(&ClassInfoOf<std::remove_const_t<T>>()), object_(std::move(object)) {}
  void* Get(std::shared_ptr<void>* keepAlive) override {
    auto locked = std::const_pointer_cast<std::remove_const_t<T>>(object_.lock());
    void* raw = locked.get();
    if (keepAlive) *keepAlive = std::move(locked);
    return raw;
  }
  std::shared_ptr<void> Owner() override {
    return std::const_pointer_cast<std::remove_const_t<T>>(object_.lock());
  }

 private:
  std::weak_ptr<T> object_;
};

namespace Detail {

// Userdata layout: a pointer to the holder, then the holder, aligned for its type.
// The pointer is cleared by __gc, so a resurrected userdata reads as collected.
struct UserdataHeader {
  ObjectHolder* holder;
};

// The instance metatable of T in L, or BindError when T was not registered there.
void PushInstanceMetatable(lua_State* L, const ClassInfo* cls);

template <class Holder, class... Args>
Holder* NewUserdata(lua_State* L, const ClassInfo* cls, Args&&... args) {
  constexpr size_t kAlign = alignof(Holder);
  constexpr size_t kSize = sizeof(UserdataHeader) + sizeof(Holder) + kAlign;
  PushInstanceMetatable(L, cls);  // first: it throws for an unregistered class
  void* raw = lua_newuserdata(L, kSize);
  auto* header = static_cast<UserdataHeader*>(raw);
  header->holder = nullptr;
  void* place = static_cast<char*>(raw) + sizeof(UserdataHeader);
  size_t space = kSize - sizeof(UserdataHeader);
  place = std::align(kAlign, sizeof(Holder), place, space);
  Holder* holder;
  try {
    holder = new (place) Holder(std::forward<Args>(args)...);
  } catch (...) {
    lua_pop(L, 2);  // the bare userdata has no __gc and nothing to destroy
    throw;
  }
  header->holder = holder;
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
void* CheckObject(lua_State* L, int index, const ClassInfo* cls, bool allowNil,
                  std::shared_ptr<void>* keepAlive);

}  // namespace Detail
}  // namespace LuaBind
