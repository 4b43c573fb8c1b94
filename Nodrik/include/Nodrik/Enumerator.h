#pragma once

#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace Nodrik {

// A forward enumerator. A fresh or reset one stands before the first
// element, so MoveNext() comes before the first Current():
//
//   for (e.Reset(); e.MoveNext();) { Use(e.Current()); }
template <class T, class Ref>
class IEnumeratorBase {
public:
    typedef T ValueType;
    typedef Ref Reference;

    virtual ~IEnumeratorBase() = default;
    virtual std::shared_ptr<IEnumeratorBase> Clone() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsAtBegin() const = 0;
    virtual void Reset() = 0;
    virtual bool MoveNext() = 0;
    virtual Ref Current() const = 0;
};

template <class T>
using IConstEnumerator = IEnumeratorBase<T, const T&>;
template <class T>
using IEnumerator = IEnumeratorBase<T, T&>;

namespace Detail {

// Where a forward enumeration of [begin, end) stands: before the first
// element until the first MoveNext().
template <class Iterator>
struct EnumerationCursor {
    EnumerationCursor(Iterator first, Iterator last) : begin(first), end(last), current(first) {}

    bool IsEmpty() const { return begin == end; }
    bool IsAtBegin() const { return started && current == begin; }
    void Reset()
    {
        current = begin;
        started = false;
    }
    bool MoveNext()
    {
        if (started) {
            ++current;
        }
        started = (current != end);
        return started;
    }

    Iterator begin;
    Iterator end;
    Iterator current;
    bool started = false;
};

} // namespace Detail

// Enumerates [begin, end) of a container that outlives it.
template <class Iterator, class T, bool IsConst = true>
class IteratorEnumerator : public IEnumeratorBase<T, typename std::conditional<IsConst, const T&, T&>::type> {
public:
    typedef typename std::conditional<IsConst, const T&, T&>::type Ref;
    typedef IEnumeratorBase<T, Ref> Base;

    IteratorEnumerator(Iterator begin, Iterator end) : m_cursor(begin, end) {}

    std::shared_ptr<Base> Clone() const override { return std::make_shared<IteratorEnumerator>(*this); }
    bool IsEmpty() const override { return m_cursor.IsEmpty(); }
    bool IsAtBegin() const override { return m_cursor.IsAtBegin(); }
    void Reset() override { m_cursor.Reset(); }
    bool MoveNext() override { return m_cursor.MoveNext(); }
    Ref Current() const override { return *m_cursor.current; }

private:
    Detail::EnumerationCursor<Iterator> m_cursor;
};

// Enumerates its own copy of a container, so it stays valid whatever happens
// to the original.
template <class Container, class Iterator = typename Container::const_iterator>
class ContainerEnumerator : public IConstEnumerator<typename Container::value_type> {
public:
    typedef typename Container::value_type T;
    typedef IConstEnumerator<T> Base;

    explicit ContainerEnumerator(Container container)
        : m_container(std::move(container)), m_cursor(m_container.begin(), m_container.end())
    {
    }
    // A copy enumerates its own copy of the container, from the start.
    ContainerEnumerator(const ContainerEnumerator& other) : ContainerEnumerator(other.m_container) {}
    ContainerEnumerator& operator=(const ContainerEnumerator&) = delete;

    std::shared_ptr<Base> Clone() const override { return std::make_shared<ContainerEnumerator>(*this); }
    bool IsEmpty() const override { return m_cursor.IsEmpty(); }
    bool IsAtBegin() const override { return m_cursor.IsAtBegin(); }
    void Reset() override { m_cursor.Reset(); }
    bool MoveNext() override { return m_cursor.MoveNext(); }
    const T& Current() const override { return *m_cursor.current; }

private:
    Container m_container;
    Detail::EnumerationCursor<Iterator> m_cursor;
};

// Holds a shared enumerator so it can be returned by value.
template <class T>
class EnumeratorWrapper {
public:
    explicit EnumeratorWrapper(std::shared_ptr<IConstEnumerator<T>> enumerator) : m_enumerator(std::move(enumerator)) {}

    // A new wrapper sharing the same enumerator (and its position).
    EnumeratorWrapper Clone() const { return EnumeratorWrapper(m_enumerator); }

    IConstEnumerator<T>& Get() const { return *m_enumerator; }

private:
    std::shared_ptr<IConstEnumerator<T>> m_enumerator;
};

// A value handle on an enumerator of constant T:
//
//   ConstEnumerator<std::string> messages = listener->ReadMessages();
//   while (messages.MoveNext()) { Print(messages.Current()); }
//
// Copies share one enumerator and so one position.
template <class T>
class ConstEnumerator {
public:
    explicit ConstEnumerator(std::shared_ptr<IConstEnumerator<T>> enumerator) : m_wrapper(std::move(enumerator)) {}

    template <class Container>
    static ConstEnumerator FromContainer(Container container)
    {
        return ConstEnumerator(std::make_shared<ContainerEnumerator<Container>>(std::move(container)));
    }

    ConstEnumerator Clone() const { return ConstEnumerator(m_wrapper.Clone()); }
    bool IsEmpty() const { return m_wrapper.Get().IsEmpty(); }
    bool IsAtBegin() const { return m_wrapper.Get().IsAtBegin(); }
    void Reset() { m_wrapper.Get().Reset(); }
    bool MoveNext() { return m_wrapper.Get().MoveNext(); }
    const T& Current() const { return m_wrapper.Get().Current(); }

private:
    explicit ConstEnumerator(EnumeratorWrapper<T> wrapper) : m_wrapper(std::move(wrapper)) {}

    EnumeratorWrapper<T> m_wrapper;
};

} // namespace Nodrik
