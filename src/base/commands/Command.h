#pragma once

#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>

// Everything a user can ask of the running program, whoever asks: a button,
// a hot key, the desktop portal, a later start's option, a bus call. The two
// toggles decide by the run state; the rest say what they want.
enum class Command {
    StartStop, // start when stopped, else stop
    PauseResume, // pause when playing, resume when paused
    Play, // start when stopped, resume when paused
    Pause, // pause when playing
    PlayPause, // start when stopped, else pause or resume
    Stop, // stop unless stopped
    Previous,
    Next,
    Trash, // the file heard goes to the trash
    Keep, // the file heard joins the keep list
    Restore, // the file trashed last comes back
};

struct CommandRow
{
    Command command;
    // The option a later start gives it with (without its dashes); null for none.
    const char *option;
    // The method of the program's own bus interface or of the media-player
    // interface that gives it; null for none.
    const char *busMethod;
    // What it does, in the desktop's shortcut dialog.
    const char *description;
};

inline constexpr std::array<CommandRow, 11> CommandTable{{
    {Command::StartStop, "start-stop", "StartStop", "Start or stop playing"},
    {Command::PauseResume, "pause-resume", "PauseResume", "Pause or resume"},
    {Command::Play, nullptr, "Play", "Play"},
    {Command::Pause, nullptr, "Pause", "Pause"},
    {Command::PlayPause, nullptr, "PlayPause", "Play or pause"},
    {Command::Stop, nullptr, "Stop", "Stop playing"},
    {Command::Previous, "previous", "Previous", "Previous MP3"},
    {Command::Next, "next", "Next", "Next MP3"},
    {Command::Trash, "trash", "Trash", "Move the file heard to the trash"},
    {Command::Keep, "keep", "Keep", "Keep the file heard"},
    {Command::Restore, "restore", "Restore", "Restore the last trashed file"},
}};

// A global key: Ctrl+Shift and one key, in the order of their identifiers
// (the atom names), each running its command.
struct HotKeyRow
{
    // The atom's name; its atom is the hot key's identifier.
    const char *atomName;
    // Key symbol (Latin-1 key symbols are the letters' codes; 0xffff is Delete).
    std::uint32_t keysym;
    // The key's name as the desktop portal takes it (the key symbol's name);
    // the captions name it in any letter case.
    const char *keyName;
    Command command;
    // The id the desktop portal keeps the key under, and what its dialog
    // says the key does.
    const char *shortcutId;
    const char *description;
};

inline constexpr std::array<HotKeyRow, 7> HotKeyTable{{
    {"A00F1", 'b', "b", Command::Next, "next", "Next MP3"},
    {"A00F2", 'v', "v", Command::StartStop, "start-stop-second-key", "Start or stop playing (second key)"},
    {"A00F3", 'c', "c", Command::PauseResume, "pause-resume", "Pause or resume"},
    {"A00F4", 'x', "x", Command::StartStop, "start-stop", "Start or stop playing"},
    {"A00F5", 'z', "z", Command::Previous, "previous", "Previous MP3"},
    {"A00F6", 0xffff, "Delete", Command::Trash, "trash", "Move the file heard to the trash"},
    {"A00F7", 'k', "k", Command::Keep, "keep", "Keep the file heard"},
}};

const CommandRow &commandRow(Command command);
// The command a later start's option (without dashes) gives.
std::optional<Command> commandOfOption(QByteArrayView option);
