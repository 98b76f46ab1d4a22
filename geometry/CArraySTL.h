// CArraySTL<T>: a contiguous growable array with value semantics, backed by std::vector.
// It offers both the index-style names the engine code was written with (GetSize, Add,
// SetSize, RemoveAt, ...) and the standard container names, so algorithms from <algorithm>
// work on it directly. Element access is unchecked: callers validate once at the entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

template <class T>
class CArraySTL
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;
    using reference = T&;
    using const_reference = const T&;

    CArraySTL() = default;
    explicit CArraySTL(size_type n) : m_v(n) {}
    CArraySTL(size_type n, const T& value) : m_v(n, value) {}
    CArraySTL(std::initializer_list<T> init) : m_v(init) {}
    template <class It>
    CArraySTL(It first, It last) : m_v(first, last) {}
    CArraySTL(const CArraySTL&) = default;
    CArraySTL(CArraySTL&&) noexcept = default;
    CArraySTL& operator=(const CArraySTL& o)
    {
        // vector's copy assignment keeps the storage when the capacity suffices.
        if (this != &o)
            m_v = o.m_v;
        return *this;
    }
    CArraySTL& operator=(CArraySTL&&) noexcept = default;
    ~CArraySTL() = default;

    // ---- index-style interface ----
    int GetSize() const { return static_cast<int>(m_v.size()); }
    int GetCount() const { return static_cast<int>(m_v.size()); }
    bool IsEmpty() const { return m_v.empty(); }
    T* GetData() { return m_v.data(); }
    const T* GetData() const { return m_v.data(); }

    // Shrinking keeps the capacity; growing appends value-initialised elements.
    void SetSize(int n) { m_v.resize(n > 0 ? static_cast<size_type>(n) : 0); }
    void RemoveAll() { m_v.clear(); }
    // Releases the storage, leaving begin, end and capacity empty.
    void FreeVectorStorage() { std::vector<T>().swap(m_v); }

    int Add(const T& v)
    {
        push_back(v);
        return GetSize() - 1;
    }
    void Append(const CArraySTL& o) { AppendRange(o.m_v.data(), o.m_v.size()); }
    void AppendRange(const T* first, size_type count)
    {
        if (count == 0)
            return;
        if (first >= m_v.data() && first < m_v.data() + m_v.size())
        {
            // The source lies in this array: growing would move it, so copy it out first.
            const std::vector<T> copy(first, first + count);
            Grow(m_v.size() + count);
            m_v.insert(m_v.end(), copy.begin(), copy.end());
            return;
        }
        Grow(m_v.size() + count);
        m_v.insert(m_v.end(), first, first + count);
    }
    void InsertAt(int i, const T& v) { m_v.insert(m_v.begin() + i, v); }
    void RemoveAt(int i, int count = 1) { m_v.erase(m_v.begin() + i, m_v.begin() + i + count); }
    T& GetAt(int i) { return m_v[static_cast<size_type>(i)]; }
    const T& GetAt(int i) const { return m_v[static_cast<size_type>(i)]; }
    void SetAt(int i, const T& v) { m_v[static_cast<size_type>(i)] = v; }

    T& operator[](size_type i) { return m_v[i]; }
    const T& operator[](size_type i) const { return m_v[i]; }

    // ---- standard container interface ----
    size_type size() const { return m_v.size(); }
    bool empty() const { return m_v.empty(); }
    size_type capacity() const { return m_v.capacity(); }
    void reserve(size_type n) { m_v.reserve(n); }
    void resize(size_type n) { m_v.resize(n); }
    void resize(size_type n, const T& v) { m_v.resize(n, v); }
    void clear() { m_v.clear(); }
    T* data() { return m_v.data(); }
    const T* data() const { return m_v.data(); }
    T& front() { return m_v.front(); }
    const T& front() const { return m_v.front(); }
    T& back() { return m_v.back(); }
    const T& back() const { return m_v.back(); }
    void push_back(const T& v)
    {
        if (m_v.size() < m_v.capacity())
        {
            m_v.push_back(v);
            return;
        }
        // v may be an element of this array: take the copy before the storage moves.
        T copy(v);
        Grow(m_v.size() + 1);
        m_v.push_back(std::move(copy));
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T value(std::forward<Args>(args)...);
        Grow(m_v.size() + 1);
        m_v.push_back(std::move(value));
        return m_v.back();
    }
    void pop_back() { m_v.pop_back(); }
    iterator insert(const_iterator pos, const T& v) { return m_v.insert(pos, v); }
    template <class It>
    iterator insert(const_iterator pos, It first, It last)
    {
        return m_v.insert(pos, first, last);
    }
    iterator erase(const_iterator pos) { return m_v.erase(pos); }
    iterator erase(const_iterator first, const_iterator last) { return m_v.erase(first, last); }
    void swap(CArraySTL& o) noexcept { m_v.swap(o.m_v); }

    iterator begin() { return m_v.begin(); }
    iterator end() { return m_v.end(); }
    const_iterator begin() const { return m_v.begin(); }
    const_iterator end() const { return m_v.end(); }
    const_iterator cbegin() const { return m_v.cbegin(); }
    const_iterator cend() const { return m_v.cend(); }
    reverse_iterator rbegin() { return m_v.rbegin(); }
    reverse_iterator rend() { return m_v.rend(); }
    const_reverse_iterator rbegin() const { return m_v.rbegin(); }
    const_reverse_iterator rend() const { return m_v.rend(); }

    bool operator==(const CArraySTL& o) const { return m_v == o.m_v; }
    bool operator!=(const CArraySTL& o) const { return m_v != o.m_v; }

    // Direct access to the backing vector for code that needs a std::vector.
    std::vector<T>& Vector() { return m_v; }
    const std::vector<T>& Vector() const { return m_v; }

protected:
    // Growth by half the capacity keeps repeated appends amortised without the
    // doubling that would waste memory on arrays of millions of points.
    void Grow(size_type needed)
    {
        const size_type cap = m_v.capacity();
        if (needed <= cap)
            return;
        m_v.reserve(std::max(cap + cap / 2, needed));
    }

    std::vector<T> m_v;
};
