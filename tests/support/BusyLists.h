#pragma once

#include "work/ListJobRunner.h"

#include <QSemaphore>
#include <QTest>
#include <memory>

// Keeps a list worker busy with a job of the test's own until release() or
// the end of the scope, as any long list work would.
class BusyLists
{
public:
    explicit BusyLists(ListJobRunner &runner)
        : m_runner(runner)
        , m_go(std::make_shared<QSemaphore>())
    {
        m_runner.enqueue([go = m_go]() -> ListJobRunner::Work {
            return [go]() -> ListJobRunner::Finish {
                go->acquire();
                return {};
            };
        });
    }
    ~BusyLists() { release(); }
    BusyLists(const BusyLists &) = delete;
    BusyLists &operator=(const BusyLists &) = delete;

    // The job ends; true once the worker has nothing left to do.
    bool release()
    {
        if (!m_released) {
            m_released = true;
            m_go->release();
        }
        return QTest::qWaitFor([this] { return !m_runner.isBusy(); }, 10000);
    }

private:
    ListJobRunner &m_runner;
    std::shared_ptr<QSemaphore> m_go;
    bool m_released = false;
};
