#pragma once

#include "Nodrik/Types.h"

#include <memory>
#include <vector>

namespace Nodrik {

// An immutable array shared by every copy; what the concurrent containers
// hand out as snapshots. Readers keep it as long as they like, whatever
// happens to the container afterwards.
template <class T>
class ConstSharedArray {
public:
    typedef typename std::vector<T>::const_iterator const_iterator;

    ConstSharedArray() : m_array(EmptyArray()), m_count(0) {}
    explicit ConstSharedArray(std::vector<T> elements)
        : m_array(std::make_shared<const std::vector<T>>(std::move(elements))),
          m_count(static_cast<Uint32>(m_array->size()))
    {
    }

    Uint32 Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    const T& operator[](Uint32 index) const { return (*m_array)[index]; }
    const_iterator begin() const { return m_array->begin(); }
    const_iterator end() const { return m_array->end(); }

    // True when both handles share one array (not merely equal contents).
    bool SharesArrayWith(const ConstSharedArray& other) const { return m_array == other.m_array; }

private:
    static std::shared_ptr<const std::vector<T>> EmptyArray() { return std::make_shared<const std::vector<T>>(); }

    std::shared_ptr<const std::vector<T>> m_array;
    Uint32 m_count;
};

} // namespace Nodrik
