#include "Tovera/components/TaskQueue.h"

#include "Nodrik/ExceptionCatcher.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Tovera {

void TaskList::Push(Task task)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

size_t TaskList::Count()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_tasks.size();
}

void TaskList::Clear()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_tasks.clear();
}

void TaskList::RunSome(size_t max)
{
    // Taken out first and run without the lock: a task may wait for a
    // thread (a session stopping) that is posting meanwhile.
    std::vector<Task> due;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        const size_t count = std::min(m_tasks.size(), max);
        for (size_t i = 0; i < count; ++i) {
            due.push_back(std::move(m_tasks.front()));
            m_tasks.pop_front();
        }
    }
    for (Task& task : due) {
        // An empty task raises std::bad_function_call, reported like any
        // other failure so that one bad task does not cost the frame.
        Nodrik::ExceptionCatcher<void> run([&task] { task(); });
        task = nullptr;
    }
}

void TaskQueue::PushTask(Task task)
{
    m_tasks.Push(std::move(task));
}

size_t TaskQueue::GetTaskCount()
{
    return m_tasks.Count();
}

void TaskQueue::Process(float dt)
{
    (void)dt;
    m_tasks.RunSome(MAX_TASKS_PER_FRAME);
}

} // namespace Tovera
