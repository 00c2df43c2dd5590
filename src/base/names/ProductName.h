#pragma once

// The program's name: window caption, application title, settings group.
inline constexpr const char *ProductName = "Tessaloop";
