#pragma once

// Where a run of sections stands, as the two toggle buttons show it.
enum class RunState { Stopped, Playing, Paused };
