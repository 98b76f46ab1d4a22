// Work of one long outline shared out in chunks to the threads that trace the other outlines.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include "engine/ThreadFailure.h"

// The threads of one parallel region take items (outlines) from a common counter. An item
// with much work of its own publishes it as chunks (ShareChunks); a thread takes chunks of
// the published work between its items and, out of items, until every item is done. OpenMP
// tasks would wait for a task scheduling point, which a thread busy with its items reaches
// only at the region's end; here the long item's work is taken up as soon as a thread is
// between items. One piece of work is published at a time; a second one, meanwhile, runs
// on its own thread.
class ChunkSharing
{
public:
    explicit ChunkSharing(size_t items) : m_items(items) {}
    ChunkSharing(const ChunkSharing&) = delete;
    ChunkSharing& operator=(const ChunkSharing&) = delete;

    // Called by every thread of the region: item(i) for the items it takes, and the chunks
    // of published work between them. Returns when every item is done. An exception of an
    // item is kept (the items after it are skipped) for Rethrow, after the region: thrown
    // on, it would leave the other threads waiting for that item for ever.
    void Work(const std::function<void(size_t)>& item);
    // Raises the first exception of an item, if one was kept.
    void Rethrow() { m_itemFailure.Rethrow(); }

private:
    friend void ShareChunks(int count, int grain, const std::function<void(int, int)>& body);
    // Takes chunks of the published work while there are any; whether it took one.
    bool Help();
    // body over [0, count) in chunks of `grain`, with the help of the other threads.
    void Publish(int count, int grain, const std::function<void(int, int)>& body);
    // Runs chunk c of the published work.
    void RunChunk(int c);
    // Whether chunks of published work are left to take, or every item is done.
    bool WorkOrEnd() const;
    // Waits, without using its core, until WorkOrEnd or a short while has passed.
    void Sleep();
    // Wakes the threads that sleep (the state WorkOrEnd reads has changed).
    void Wake();

    const size_t m_items;
    std::atomic<size_t> m_next{0}, m_done{0};
    // The published work: its body, size and chunks; m_open while threads may take them.
    std::atomic<bool> m_owned{false}, m_open{false};
    std::atomic<int> m_visitors{0};
    const std::function<void(int, int)>* m_body = nullptr;
    int m_count = 0, m_grain = 1;
    // Atomic: a sleeper's check reads it outside the visitors' count.
    std::atomic<int> m_chunks{0};
    std::atomic<int> m_nextChunk{0}, m_doneChunks{0};
    // Threads out of items sleep here while the long item has nothing published.
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
    std::atomic<int> m_sleepers{0};
    // The first exception of an item, and of a chunk of the work published now (raised to
    // its publisher once every chunk is done).
    CThreadFailure m_itemFailure, m_chunkFailure;
};

// body(lo, hi) over [0, count) in chunks of `grain` (and the last one shorter). On a thread of
// a ChunkSharing region the chunks go to the region's threads between their items; elsewhere
// they are OpenMP tasks (taskloop) for the threads of the enclosing region; inside a chunk,
// they run on its thread. The chunks must not depend on one another or on their order.
void ShareChunks(int count, int grain, const std::function<void(int, int)>& body);
