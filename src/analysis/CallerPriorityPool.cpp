#include "CallerPriorityPool.h"

#include <cerrno>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace {

struct Pool
{
    GstTaskPool parent;
    int nice;
};

struct PoolClass
{
    GstTaskPoolClass parent;
};

GType poolType();

Pool *asPool(GstTaskPool *pool)
{
    return G_TYPE_CHECK_INSTANCE_CAST(pool, poolType(), Pool);
}

// Threads are started and joined one by one; there is nothing to prepare.
void prepare(GstTaskPool *, GError **) {}
void cleanup(GstTaskPool *) {}

gpointer push(GstTaskPool *pool, GstTaskPoolFunction func, gpointer data, GError **error)
{
    const int nice = asPool(pool)->nice;
    try {
        return new std::thread([func, data, nice] {
            // Only ever lowers the priority: raising it again needs a
            // privilege, and the thread ends with its task anyway.
            if (getpriority(PRIO_PROCESS, 0) < nice)
                setpriority(PRIO_PROCESS, 0, nice);
            func(data);
        });
    } catch (const std::system_error &e) {
        g_set_error(error, GST_CORE_ERROR, GST_CORE_ERROR_FAILED, "could not start a thread: %s", e.what());
        return nullptr;
    }
}

void join(GstTaskPool *, gpointer id)
{
    auto *thread = static_cast<std::thread *>(id);
    if (thread->joinable())
        thread->join();
    delete thread;
}

// A handle given up without a join: the task's thread ends by itself.
void disposeHandle(GstTaskPool *, gpointer id)
{
    auto *thread = static_cast<std::thread *>(id);
    if (thread->joinable())
        thread->detach();
    delete thread;
}

void classInit(gpointer klass, gpointer)
{
    auto *pool = static_cast<GstTaskPoolClass *>(klass);
    pool->prepare = &prepare;
    pool->cleanup = &cleanup;
    pool->push = &push;
    pool->join = &join;
    pool->dispose_handle = &disposeHandle;
}

void instanceInit(GTypeInstance *instance, gpointer)
{
    reinterpret_cast<Pool *>(instance)->nice = 0;
}

GType poolType()
{
    static const GType type = [] {
        GTypeInfo info {};
        info.class_size = sizeof(PoolClass);
        info.class_init = &classInit;
        info.instance_size = sizeof(Pool);
        info.instance_init = &instanceInit;
        return g_type_register_static(GST_TYPE_TASK_POOL, "TessaloopCallerPriorityPool", &info, GTypeFlags(0));
    }();
    return type;
}

}

namespace CallerPriorityPool {

GstTaskPool *make()
{
    auto *pool = static_cast<GstTaskPool *>(g_object_new(poolType(), nullptr));
    // A task pool is a GstObject, born floating.
    gst_object_ref_sink(pool);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    asPool(pool)->nice = errno == 0 ? nice : 0;
    return pool;
}

}
