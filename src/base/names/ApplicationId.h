#pragma once

// The program's reverse-DNS id: the desktop entry's file name, the name Qt
// gives the desktop for the window, the bus name of the running copy. The
// desktop portal knows a program that is not sandboxed only by this id (from
// the app-<id>-….scope the desktop starts it in).
inline constexpr const char *ApplicationId = "io.github.tessaloop.Tessaloop";
