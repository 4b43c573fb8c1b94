#pragma once

#include "Tovera/core/IComp.h"
#include "Tovera/core/IProcess.h"

#include "Nodrik/Mutex.h"

#include <deque>
#include <functional>

namespace Tovera {

// Work handed from any thread to the main thread, run a few tasks a frame:
// the task queue's own list, and the list of each component whose pending
// work goes when it stops.
//
//   list.Push([] { /* runs on the main thread */ });   // any thread
//   list.RunSome(MAX_TASKS_PER_FRAME);                  // each frame
class TaskList {
public:
    typedef std::function<void()> Task;

    TaskList() = default;
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    void Push(Task task);
    size_t Count();
    void Clear();
    // Runs at most max of the tasks queued when it began, in arrival order,
    // with the list held; a task posted meanwhile (also by a task) waits for
    // a later call. A task that throws is reported and the next one runs.
    void RunSome(size_t max);

private:
    Nodrik::Mutex m_mutex;
    std::deque<Task> m_tasks;
};

// Component 1: hands work from any thread to the main thread.
//
//   auto queue = FindComp<TaskQueue>(COMP_ID_TASK_QUEUE);
//   queue->PushTask([] { /* runs on the main thread */ });
//
// Each frame runs at most MAX_TASKS_PER_FRAME of the tasks queued when the
// frame's step began, in arrival order; a task posted meanwhile (also by a
// task) waits for a later frame. A task that throws is reported and the
// step goes on with the next one.
class TaskQueue : public IProcess, public IComp {
public:
    typedef std::function<void()> Task;

    static constexpr size_t MAX_TASKS_PER_FRAME = 5;

    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void PushTask(Task task);
    size_t GetTaskCount();

    void Process(float dt) override;

    void OnStart() override {}
    void OnEntry() override {}
    void OnStop() override {}

private:
    TaskList m_tasks;
};

} // namespace Tovera
