#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "LuaBind/LuaException.h"
#include "LuaBind/ObjectHolder.h"
#include "LuaBind/Stack.h"

// How a C++ callable becomes a lua_CFunction. Internal to LuaBind; Namespace.h is the
// public face.
namespace LuaBind {
namespace Detail {

template <class... T>
struct TypeList {
};

// Signature of anything callable: free functions, member functions, functors.
template <class F, class = void>
struct FunctionTraits : FunctionTraits<decltype(&F::operator())> {
    using Class = void; // a functor's own class is not a parameter
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...)> {
    using Result = R;
    using Args = TypeList<A...>;
    using Class = void;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)> {
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> {
    using Result = R;
    using Args = TypeList<A...>;
    using Class = C;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> {
    using Result = R;
    using Args = TypeList<A...>;
    using Class = const C;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)> {
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...) const> {
};

template <class L>
struct FirstOf {
    using Type = void;
};
template <class A0, class... A>
struct FirstOf<TypeList<A0, A...>> {
    using Type = A0;
};

// A registered object as an argument: the pointer and, for weakly held objects, an
// owner that keeps it alive during the call. Converts to the parameter's T* or T&.
template <class T>
struct ObjectArg {
    T* ptr;
    std::shared_ptr<void> keepAlive;
    operator T*() const { return ptr; }
    operator T&() const { return *ptr; }
};

// Reads one parameter of type A from the stack at index (advanced past what it reads).
template <class A, class = void>
struct ArgReader {
    using Stored = std::decay_t<A>;
    static Stored Read(lua_State* L, int& index) { return Stack<Stored>::Get(L, index++); }
};

template <>
struct ArgReader<lua_State*> {
    using Stored = lua_State*;
    static lua_State* Read(lua_State* L, int&) { return L; }
};

template <class T>
using PlainClass = std::remove_cv_t<std::remove_reference_t<std::remove_pointer_t<T>>>;

template <class A>
constexpr bool kIsObjectPointer =
    std::is_pointer_v<A>&& std::is_class_v<std::remove_pointer_t<A>>&& IsObjectType<PlainClass<A>>::value;
template <class A>
constexpr bool kIsObjectReference = std::is_reference_v<A>&& IsObjectType<PlainClass<A>>::value;

template <class A>
struct ArgReader<A, std::enable_if_t<kIsObjectPointer<A>>> {
    using Stored = ObjectArg<std::remove_pointer_t<A>>;
    static Stored Read(lua_State* L, int& index)
    {
        Stored arg{nullptr, nullptr};
        arg.ptr = static_cast<std::remove_pointer_t<A>*>(
            CheckObject(L, index++, &ClassInfoOf<PlainClass<A>>(), true, &arg.keepAlive));
        return arg;
    }
};

template <class A>
struct ArgReader<A, std::enable_if_t<kIsObjectReference<A>>> {
    using Stored = ObjectArg<std::remove_reference_t<A>>;
    static Stored Read(lua_State* L, int& index)
    {
        Stored arg{nullptr, nullptr};
        arg.ptr = static_cast<std::remove_reference_t<A>*>(
            CheckObject(L, index++, &ClassInfoOf<PlainClass<A>>(), false, &arg.keepAlive));
        return arg;
    }
};

// Pushes a result. References to registered objects are pushed as unowned pointers.
template <class R>
int PushResult(lua_State* L, R&& result)
{
    using Plain = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_lvalue_reference_v<R> && IsObjectType<Plain>::value) {
        Stack<std::remove_reference_t<R>*>::Push(L, &result);
    } else {
        Stack<Plain>::Push(L, result);
    }
    return 1;
}

// Calls fn with the parameters A... read from the stack starting at firstIndex and
// pushes its result; answers the number of results.
template <class R, class... A, class Fn>
int CallWithStack(lua_State* L, int firstIndex, TypeList<A...>, Fn&& fn)
{
    [[maybe_unused]] int index = firstIndex;
    // Braced initialisation reads the arguments left to right.
    std::tuple<typename ArgReader<A>::Stored...> args{ArgReader<A>::Read(L, index)...};
    if constexpr (std::is_void_v<R>) {
        std::apply(std::forward<Fn>(fn), std::move(args));
        return 0;
    } else {
        return PushResult<R>(L, std::apply(std::forward<Fn>(fn), std::move(args)));
    }
}

// Rethrows when the exception being handled is a Lua error travelling as a foreign
// exception (LuaJIT on x64 unwinds C++ frames that way); such errors must go on.
void RethrowIfLuaError();

// The name and kind of a bound function, for error messages; the userdata that holds
// a binding is destroyed through this base by __gc.
class BindingBase {
public:
    BindingBase(std::string name, bool isMethod) : name_(std::move(name)), isMethod_(isMethod) {}
    BindingBase(const BindingBase&) = delete;
    BindingBase& operator=(const BindingBase&) = delete;
    virtual ~BindingBase() = default;

    const std::string& Name() const { return name_; }
    bool IsMethod() const { return isMethod_; }

private:
    std::string name_;
    bool isMethod_;
};

// Pushes "bad argument #n to 'name' (...)" (or "calling 'name' on bad self (...)").
void PushArgErrorMessage(lua_State* L, const BindingBase& binding, const ArgError& error);

template <class T>
T* AlignedIn(void* raw)
{
    if constexpr (alignof(T) <= alignof(void*)) {
        return static_cast<T*>(raw);
    } else {
        auto address = reinterpret_cast<std::uintptr_t>(raw);
        address = (address + alignof(T) - 1) & ~(static_cast<std::uintptr_t>(alignof(T)) - 1);
        return reinterpret_cast<T*>(address);
    }
}

// Binding userdata layout: a BindingBase pointer for __gc, then the binding aligned.
template <class B>
B* BindingIn(void* raw)
{
    return AlignedIn<B>(static_cast<char*>(raw) + sizeof(BindingBase*));
}

// Pushes the metatable shared by all binding userdata (its __gc destroys the binding).
void PushBindingMetatable(lua_State* L);

// The C function behind every binding: finds its binding in upvalue 1, runs it, and
// turns a C++ exception into a Lua error once every C++ frame has been left.
template <class B>
int Trampoline(lua_State* L)
{
    {
        B* binding = BindingIn<B>(lua_touserdata(L, lua_upvalueindex(1)));
        try {
            return binding->Invoke(L);
        } catch (const ArgError& e) {
            PushArgErrorMessage(L, *binding, e);
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
        } catch (...) {
            RethrowIfLuaError();
            lua_pushliteral(L, "unknown C++ exception");
        }
    }
    return lua_error(L);
}

// Pushes a C closure that runs binding B, constructed from args.
template <class B, class... Args>
void PushBinding(lua_State* L, Args&&... args)
{
    void* raw = lua_newuserdata(L, sizeof(BindingBase*) + sizeof(B) + alignof(B));
    auto* header = static_cast<BindingBase**>(raw);
    *header = nullptr;
    *header = new (BindingIn<B>(raw)) B(std::forward<Args>(args)...);
    PushBindingMetatable(L);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, &Trampoline<B>, 1);
}

// A function whose parameters all come from Lua, starting at stack index First
// (1 for functions, 2 for constructors called through the class table).
template <class F, int First = 1>
class FunctionBinding final : public BindingBase {
public:
    FunctionBinding(std::string name, F fn) : BindingBase(std::move(name), false), fn_(std::move(fn)) {}
    int Invoke(lua_State* L)
    {
        using Traits = FunctionTraits<F>;
        return CallWithStack<typename Traits::Result>(L, First, typename Traits::Args{}, fn_);
    }

private:
    F fn_;
};

// A member function bound on class C (C may be a class derived from the function's
// own, so methods inherited from unregistered bases bind too); self is stack index 1.
template <class C, class F>
class MethodBinding final : public BindingBase {
public:
    MethodBinding(std::string name, F fn) : BindingBase(std::move(name), true), fn_(fn) {}
    int Invoke(lua_State* L)
    {
        using Traits = FunctionTraits<F>;
        std::shared_ptr<void> keepAlive; // set only for a weakly held object
        C* object = static_cast<C*>(CheckSelf(L, &ClassInfoOf<PlainClass<C>>(), &keepAlive));
        F fn = fn_;
        return CallWithStack<typename Traits::Result>(L, 2, typename Traits::Args{},
                                                      [object, fn](auto&&... args) -> decltype(auto) {
                                                          return (object->*fn)(std::forward<decltype(args)>(args)...);
                                                      });
    }

private:
    F fn_;
};

// A member function that reads the stack itself: int (C::*)(lua_State*), self at 1.
template <class C, class F>
class RawMethodBinding final : public BindingBase {
public:
    RawMethodBinding(std::string name, F fn) : BindingBase(std::move(name), true), fn_(fn) {}
    int Invoke(lua_State* L)
    {
        std::shared_ptr<void> keepAlive;
        C* object = static_cast<C*>(CheckSelf(L, &ClassInfoOf<PlainClass<C>>(), &keepAlive));
        return (object->*fn_)(L);
    }

private:
    F fn_;
};

// A free function or functor whose first parameter is the object (T*, T&): bound as
// a method, so self is checked like a member function's.
template <class F>
class ExtensionBinding final : public BindingBase {
public:
    ExtensionBinding(std::string name, F fn) : BindingBase(std::move(name), true), fn_(std::move(fn)) {}
    int Invoke(lua_State* L)
    {
        using Traits = FunctionTraits<F>;
        return CallWithStack<typename Traits::Result>(L, 1, typename Traits::Args{}, fn_);
    }

private:
    F fn_;
};

// Constructs a T owned by Lua (or by a shared pointer that Lua holds) from the
// arguments after the class table.
template <class T, bool Shared, class... A>
class ConstructorBinding final : public BindingBase {
public:
    explicit ConstructorBinding(std::string name) : BindingBase(std::move(name), false) {}
    int Invoke(lua_State* L)
    {
        return CallWithStack<void>(L, 2, TypeList<A...>{},
                                   [L](auto&&... args) {
                                       if constexpr (Shared) {
                                           Detail::NewUserdata<SharedHolder<T>>(
                                               L, &ClassInfoOf<T>(),
                                               std::make_shared<T>(std::forward<decltype(args)>(args)...));
                                       } else {
                                           Detail::NewUserdata<LuaOwnedHolder<T>>(
                                               L, &ClassInfoOf<T>(), std::forward<decltype(args)>(args)...);
                                       }
                                   }) +
               1;
    }
};

template <class F>
constexpr bool kIsRawFunction = std::is_same_v<std::decay_t<F>, lua_CFunction>;

// Pushes any free callable as a Lua function.
template <class F>
void PushFunction(lua_State* L, const std::string& name, F fn)
{
    if constexpr (kIsRawFunction<F>) {
        (void)name;
        lua_pushcfunction(L, fn);
    } else {
        PushBinding<FunctionBinding<std::decay_t<F>>>(L, name, std::move(fn));
    }
}

// Pushes a callable as a method of T: a member function of T or of a base of T, or a
// free callable taking the object first.
template <class T, class F>
void PushMethod(lua_State* L, const std::string& name, F fn)
{
    using Traits = FunctionTraits<std::decay_t<F>>;
    if constexpr (std::is_member_function_pointer_v<F>) {
        using Owner = typename Traits::Class;
        static_assert(std::is_base_of_v<std::remove_const_t<Owner>, T>, "LuaBind: member function of another class");
        using C = std::conditional_t<std::is_const_v<Owner>, const T, T>;
        if constexpr (std::is_same_v<typename Traits::Args, TypeList<lua_State*>> &&
                      std::is_same_v<typename Traits::Result, int>) {
            PushBinding<RawMethodBinding<C, F>>(L, name, fn);
        } else {
            PushBinding<MethodBinding<C, F>>(L, name, fn);
        }
    } else if constexpr (kIsRawFunction<F>) {
        (void)name;
        lua_pushcfunction(L, fn); // sees the whole stack, self at 1
    } else {
        using First = typename FirstOf<typename Traits::Args>::Type;
        static_assert(kIsObjectPointer<First> || kIsObjectReference<First>,
                      "LuaBind: a free function bound as a method takes the object first");
        PushBinding<ExtensionBinding<std::decay_t<F>>>(L, name, std::move(fn));
    }
}

} // namespace Detail
} // namespace LuaBind
