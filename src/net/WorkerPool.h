#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <pthread.h>

// Threads that run one job each at a time, for as long as the job takes. A
// thread's start and end cost more than serving a whole message, so a few
// threads are started ahead and kept waiting between jobs; a job that finds
// none waiting gets a new thread, and threads beyond the few kept end once
// their job is done. The pool never queues a job behind another one.
class WorkerPool {
public:
    using Job = std::function<void()>;

    // The threads carry threadName (15 bytes at most) for ps and top. onExit
    // runs on a thread that is about to end, so that its owner calls
    // reapExited() soon.
    WorkerPool(int keptWaiting, const char *threadName, std::function<void()> onExit);
    // Ends the waiting threads and joins every thread: the jobs still running
    // must have been told to end.
    ~WorkerPool();

    // False when no thread was waiting and none could be started.
    bool run(Job job);

    // Joins the threads that have ended.
    void reapExited();

private:
    struct Worker;

    bool start(Job first);
    static void *threadMain(void *worker);
    void work(Job job);
    bool waitForJob(Job &job);

    const int keptWaiting_;
    const char *const threadName_;
    const std::function<void()> onExit_;

    std::mutex lock_;
    std::condition_variable jobHanded_;
    std::deque<Job> handed_; // never more than there are waiting threads
    int waiting_ = 0;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
};
