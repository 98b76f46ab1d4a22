#include "engine/ShareChunks.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
// The sharing of the region the thread works in, and whether it is inside a chunk.
thread_local ChunkSharing* t_sharing = nullptr;
thread_local bool t_inChunk = false;

// A thread that waits on others polls a while, then gives its core way: the machine may hold
// more threads than cores, and a yield at every poll is a system call. Past a few hundred
// polls (some tens of microseconds), Patient says so: a wait that long may go on for the
// rest of a long outline, and a thread that can sleep should.
class Waiting
{
public:
    void Pause()
    {
        if (++m_polls < 64)
        {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            return;
        }
        m_polls = 0;
        ++m_yields;
        std::this_thread::yield();
    }
    bool Patient() const { return m_yields < 16; }
    void Reset() { m_polls = m_yields = 0; }

private:
    int m_polls = 0, m_yields = 0;
};

// Sets a thread-local value for a scope and puts the old one back after.
template <class T> class ScopedValue
{
public:
    ScopedValue(T& place, T value) : m_place(place), m_old(place) { m_place = value; }
    ~ScopedValue() { m_place = m_old; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_place;
    T m_old;
};
} // namespace

void ChunkSharing::Work(const std::function<void(size_t)>& item)
{
    ScopedValue<ChunkSharing*> sharing(t_sharing, this);
    for (;;)
    {
        Help();
        const size_t i = m_next.fetch_add(1);
        if (i >= m_items)
            break;
        m_itemFailure.Run([&] { item(i); });
        if (m_done.fetch_add(1) + 1 == m_items)
            Wake();
    }
    // Out of items: the others' published work is taken until every item is done. A thread
    // left waiting on a long item sleeps: spinning, it would take time from the long item's
    // own thread wherever the cores are shared.
    Waiting waiting;
    while (m_done.load() < m_items)
    {
        if (Help())
            waiting.Reset();
        else if (waiting.Patient())
            waiting.Pause();
        else
            Sleep();
    }
}

bool ChunkSharing::WorkOrEnd() const
{
    return (m_open.load() && m_nextChunk.load() < m_chunks) || m_done.load() >= m_items;
}

void ChunkSharing::Sleep()
{
    // A sleeper counts itself before it reads the state, and a waker changes the state before
    // it reads the count: either the sleeper sees the change or the waker sees the sleeper.
    // The timeout bounds the wait should that ever fail.
    std::unique_lock<std::mutex> lock(m_sleepLock);
    m_sleepers.fetch_add(1);
    m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return WorkOrEnd(); });
    m_sleepers.fetch_sub(1);
}

void ChunkSharing::Wake()
{
    if (m_sleepers.load() == 0)
        return;
    // Taken and let go: a sleeper between its check and its wait holds the lock, so the
    // notice cannot fall between the two.
    {
        std::lock_guard<std::mutex> lock(m_sleepLock);
    }
    m_wake.notify_all();
}

void ChunkSharing::RunChunk(int c)
{
    const int lo = c * m_grain, hi = std::min(m_count, lo + m_grain);
    {
        ScopedValue<bool> inChunk(t_inChunk, true);
        m_chunkFailure.Run([&] { (*m_body)(lo, hi); });
    }
    m_doneChunks.fetch_add(1);
}

bool ChunkSharing::Help()
{
    // A visitor counts itself in before it looks, and the publisher closes before it waits
    // for the visitors to leave: no visitor reads a chunk of work that has been taken down.
    if (!m_open.load())
        return false;
    m_visitors.fetch_add(1);
    bool took = false;
    if (m_open.load())
        for (int c = m_nextChunk.fetch_add(1); c < m_chunks; c = m_nextChunk.fetch_add(1))
        {
            RunChunk(c);
            took = true;
        }
    m_visitors.fetch_sub(1);
    return took;
}

void ChunkSharing::Publish(int count, int grain, const std::function<void(int, int)>& body)
{
    m_body = &body;
    m_count = count;
    m_grain = grain;
    m_chunks = (count + grain - 1) / grain;
    m_nextChunk.store(0);
    m_doneChunks.store(0);
    m_open.store(true);
    Wake();
    for (int c = m_nextChunk.fetch_add(1); c < m_chunks; c = m_nextChunk.fetch_add(1))
        RunChunk(c);
    // Only the chunks other threads have in hand are waited for.
    Waiting waiting;
    while (m_doneChunks.load() < m_chunks)
        waiting.Pause();
    m_open.store(false);
    while (m_visitors.load() != 0)
        waiting.Pause();
    m_owned.store(false);
    m_chunkFailure.Rethrow();
}

void ShareChunks(int count, int grain, const std::function<void(int, int)>& body)
{
    if (count <= 0)
        return;
    grain = std::max(1, grain);
    if (t_inChunk)
    {
        body(0, count);
        return;
    }
    ChunkSharing* sharing = t_sharing;
    if (!sharing)
    {
        const int chunks = (count + grain - 1) / grain;
        CThreadFailure failure;
#pragma omp taskloop grainsize(1) default(shared)
        for (int c = 0; c < chunks; ++c)
            failure.Run([&] { body(c * grain, std::min(count, (c + 1) * grain)); });
        failure.Rethrow();
        return;
    }
    bool idle = false;
    if (!sharing->m_owned.compare_exchange_strong(idle, true))
    {
        body(0, count);
        return;
    }
    sharing->Publish(count, grain, body);
}
