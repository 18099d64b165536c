/*
 * Runs each job on a thread of its own. A few threads are kept waiting on one condition variable
 * and take handed jobs from a deque. A job that finds no free waiter gets a new thread. Every
 * thread ends in threadMain, which marks its worker exited and calls onExit, so that the owner's
 * reapExited joins it. All shared fields are read and written under lock_.
 */
#include "net/WorkerPool.h"

#include "net/TakeWhere.h"

namespace {

// A worker only reads, replies and waits; instrumented builds need deeper frames.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t workerStackBytes = 1024 * 1024;
#else
constexpr size_t workerStackBytes = 64 * 1024;
#endif

} // namespace

struct WorkerPool::Worker {
    WorkerPool &pool;
    Job first;
    pthread_t thread{};
    bool exited = false;
};

// These threads start with no job and go straight to waitForJob.
WorkerPool::WorkerPool(int keptWaiting, const char *threadName, std::function<void()> onExit)
    : keptWaiting_(keptWaiting), threadName_(threadName), onExit_(std::move(onExit))
{
    for (int i = 0; i < keptWaiting_; ++i)
        start(nullptr);
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard lock(lock_);
        stopping_ = true;
        jobHanded_.notify_all();
    }
    for (const auto &worker : workers_)
        pthread_join(worker->thread, nullptr);
}

bool WorkerPool::run(Job job)
{
    {
        const std::lock_guard lock(lock_);
        // A job is handed only while waiters outnumber the jobs already handed, so every handed
        // job has a thread free to take it.
        if (waiting_ > int(handed_.size())) {
            handed_.push_back(std::move(job));
            jobHanded_.notify_one();
            return true;
        }
    }
    return start(std::move(job));
}

bool WorkerPool::start(Job first)
{
    auto worker = std::make_unique<Worker>(Worker{*this, std::move(first)});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, workerStackBytes);
    // The lock is held across creation, so the new thread cannot mark itself exited, nor
    // reapExited see it, before thread is set and the worker is in workers_.
    const std::lock_guard lock(lock_);
    const int failed = pthread_create(&worker->thread, &attributes, &WorkerPool::threadMain, worker.get());
    pthread_attr_destroy(&attributes);
    if (failed)
        return false;
    pthread_setname_np(worker->thread, threadName_);
    workers_.push_back(std::move(worker));
    return true;
}

void *WorkerPool::threadMain(void *started)
{
    auto &worker = *static_cast<Worker *>(started);
    worker.pool.work(std::move(worker.first));
    {
        const std::lock_guard lock(worker.pool.lock_);
        worker.exited = true;
    }
    // exited is already set here, so a reapExited that onExit prompts finds this worker.
    worker.pool.onExit_();
    return nullptr;
}

void WorkerPool::work(Job job)
{
    do {
        if (job)
            job();
    } while (waitForJob(job));
}

// False when this thread is one more than the pool keeps, or the pool ends.
bool WorkerPool::waitForJob(Job &job)
{
    std::unique_lock lock(lock_);
    // A thread beyond the kept number ends once its job is done.
    if (stopping_ || waiting_ >= keptWaiting_)
        return false;
    ++waiting_;
    jobHanded_.wait(lock, [this] { return stopping_ || !handed_.empty(); });
    --waiting_;
    // A stop wakes every waiter, but a job already handed is still taken and run.
    if (handed_.empty())
        return false;
    job = std::move(handed_.front());
    handed_.pop_front();
    return true;
}

void WorkerPool::reapExited()
{
    std::vector<std::unique_ptr<Worker>> exited;
    {
        const std::lock_guard lock(lock_);
        // The ended workers are moved out under the lock and joined outside it, so a join never
        // holds up run or waitForJob.
        exited = takeWhere(workers_, [](const auto &worker) { return worker->exited; });
    }
    for (const auto &worker : exited)
        pthread_join(worker->thread, nullptr);
}
