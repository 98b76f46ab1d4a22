#pragma once
// An exception that leaves the body of an OpenMP region ends the program (std::terminate).
// The vectorise run must instead hand an allocation failure on any thread to its caller,
// which keeps the user's vectors and says there was not enough memory. Work run on the
// threads goes through Run(): the first exception is kept, the work that comes after it
// is skipped (its results are thrown away anyway), and Rethrow() raises it once the
// region is over, on the thread that started the region.
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

class CThreadFailure
{
public:
    CThreadFailure() = default;
    CThreadFailure(const CThreadFailure&) = delete;
    CThreadFailure& operator=(const CThreadFailure&) = delete;

    template <class Work> void Run(Work&& work) noexcept
    {
        if (m_failed.load(std::memory_order_relaxed))
            return;
        try
        {
            work();
        }
        catch (...)
        {
            Keep(std::current_exception());
        }
    }

    void Keep(std::exception_ptr error) noexcept
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (!m_error)
            m_error = std::move(error);
        m_failed.store(true, std::memory_order_relaxed);
    }

    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }

    void Rethrow()
    {
        std::exception_ptr error;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            error = std::exchange(m_error, nullptr);
            m_failed.store(false, std::memory_order_relaxed);
        }
        if (error)
            std::rethrow_exception(error);
    }

private:
    std::mutex m_lock;
    std::exception_ptr m_error;
    std::atomic<bool> m_failed{false};
};
