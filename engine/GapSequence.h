#pragma once
// A vector seen through a gap kept where the last insertion went: a pass that walks the
// vector forward and inserts behind its cursor moves each element once per pass instead of
// once per insertion.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace outline_shape
{

template <class T> class GapSequence
{
public:
    explicit GapSequence(std::vector<T>& items) : m_items(items), m_at(items.size()) {}
    GapSequence(const GapSequence&) = delete;
    GapSequence& operator=(const GapSequence&) = delete;
    // The vector is whole again, in order, once the sequence is gone.
    ~GapSequence() { Close(); }

    size_t size() const { return m_items.size() - m_gap; }
    T& operator[](size_t i) { return m_items[i < m_at ? i : i + m_gap]; }
    const T& operator[](size_t i) const { return m_items[i < m_at ? i : i + m_gap]; }

    // Inserts value before element i (i <= size()). Cheap when i is at or a little past the
    // last insertion; anywhere else it moves the elements between.
    void Insert(size_t i, const T& value)
    {
        if (m_gap == 0)
        {
            // A gap of a quarter of the items: growing it again moves the items after it.
            const size_t grow = std::max<size_t>(16, m_items.size() / 4);
            m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(m_at), grow, T());
            m_gap = grow;
        }
        auto at = [this](size_t j) { return m_items.begin() + static_cast<std::ptrdiff_t>(j); };
        if (i > m_at)
            std::move(at(m_at + m_gap), at(i + m_gap), at(m_at));
        else if (i < m_at)
            std::move_backward(at(i), at(m_at), at(m_at + m_gap));
        m_at = i;
        m_items[m_at] = value;
        ++m_at;
        --m_gap;
    }

    // Closes the gap: the vector holds the sequence.
    void Close()
    {
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(m_at),
                      m_items.begin() + static_cast<std::ptrdiff_t>(m_at + m_gap));
        m_gap = 0;
    }

private:
    std::vector<T>& m_items;
    // The gap: m_gap elements from m_at on.
    size_t m_at, m_gap = 0;
};

} // namespace outline_shape
