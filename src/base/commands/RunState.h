#pragma once

// Where a run of sections stands: what the two toggle buttons show, what the
// bus reports, what the next toggle does.
enum class RunState { Stopped, Playing, Paused };
