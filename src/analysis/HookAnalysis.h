#pragma once

#include "HookFinder.h"

#include <QString>
#include <atomic>
#include <functional>

// A file's hook, from its path: decoded at a low rate (LowRateDecoder), its
// chroma taken as the blocks come (ChromaFeatures), then HookFinder.
// Blocking; meant for a worker thread, any priority (the decode's threads
// take the caller's). Thread-safe: calls on different threads share
// nothing. The caller keeps results by path, size and modification time.
namespace HookAnalysis {

struct Result
{
    enum class Status {
        Found,     // hook.starts holds the occurrences
        NoHook,    // decoded, but no part repeats clearly enough
        TooLong,   // longer than HookFinder::LongestSeconds: not decoded
        Cancelled, // the flag was set
        Failed     // not readable or not decodable: see error
    };
    Status status = Status::Failed;
    Hook hook;
    // The length decoded (or, for TooLong, the one the file states).
    double seconds = 0.0;
    QString error;
};

struct Options
{
    // Set from any thread to end the analysis; it is read between decoded
    // blocks (LowRateDecoder::BlockSeconds of audio each, decoded in a few
    // milliseconds), and the call returns Cancelled.
    const std::atomic<bool> *cancel = nullptr;
    // Called on the calling thread after each block with the seconds
    // decoded so far; for progress, and for tests.
    std::function<void(double)> progress;
    int rate = 0; // 0: LowRateDecoder::DefaultRate
};

Result analyseFile(const QString &path, const Options &options = {});

}
