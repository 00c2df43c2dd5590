#pragma once

// The play order: "Play randomly" selected, "Play in order" selected, or
// neither (the current item plays again at every turn).
enum class PlayMode { Random, InOrder, Neither };
