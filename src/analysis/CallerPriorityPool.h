#pragma once

#include <gst/gst.h>

// A GStreamer task pool whose threads are the pool's own and run at the
// nice value of the thread that made the pool. GStreamer's default pool
// shares GLib's threads, which run at normal priority whoever asked: a decode
// started on a low-priority worker would still compete with the player at
// full priority, and a shared thread made lower would stay so for whatever
// task it served next. Set on every task of a pipeline from its bus's sync
// handler at the task's creation (gst_task_set_pool).
namespace CallerPriorityPool {

// A new pool (full reference) at the calling thread's nice value.
GstTaskPool *make();

}
