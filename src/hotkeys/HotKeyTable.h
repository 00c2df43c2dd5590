#pragma once

#include <array>
#include <cstdint>

// What a hot key runs; each is the click of a transport button.
enum class HotKeyCommand { Next, StartStop, PauseResume, Previous };

struct HotKeyRow
{
    // The atom's name; its atom is the hot key's identifier.
    const char *atomName;
    // Key symbol of the letter (Latin-1 key symbols are the letters' codes).
    std::uint32_t keysym;
    HotKeyCommand command;
    // The id the desktop portal keeps the key under, and what its dialog
    // says the key does.
    const char *shortcutId;
    const char *description;
};

// Every row is Ctrl+Shift plus the letter, in identifier order 1 to 5.
inline constexpr std::array<HotKeyRow, 5> HotKeyTable{{
    {"A00F1", 'b', HotKeyCommand::Next, "next", "Next MP3"},
    {"A00F2", 'v', HotKeyCommand::StartStop, "start-stop-second-key", "Start or stop playing (second key)"},
    {"A00F3", 'c', HotKeyCommand::PauseResume, "pause-resume", "Pause or resume"},
    {"A00F4", 'x', HotKeyCommand::StartStop, "start-stop", "Start or stop playing"},
    {"A00F5", 'z', HotKeyCommand::Previous, "previous", "Previous MP3"},
}};
