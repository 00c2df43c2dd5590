#pragma once

#include <stdexcept>
#include <string>

// A step of a trapped procedure failed. The message is the description that
// opens the error box, so it is written for the user.
class TrapError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Descriptions used across the program, kept in one place so the boxes read alike.
namespace TrapErrors {
inline constexpr const char *TypeMismatch = "Type mismatch";
inline constexpr const char *Overflow = "Overflow";
inline constexpr const char *InvalidPropertyValue = "Invalid property value";
inline constexpr const char *FileNotFound = "File not found";
inline constexpr const char *PermissionDenied = "Permission denied";
inline constexpr const char *PathNotFound = "Path not found";
inline constexpr const char *IndexOutOfBounds = "Index out of bounds";
}
