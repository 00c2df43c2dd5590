/*
 * Decodes the file at a low rate, feeds each block into ChromaFeatures, and hands the finished
 * features to HookFinder, mapping the outcome to a status. The cancel flag is checked before
 * decoding, between blocks and once more before the features are finished. TooLong is returned
 * either from the duration the decoder states or as soon as the decoded length passes the limit.
 */
#include "HookAnalysis.h"

#include "ChromaFeatures.h"
#include "LowRateDecoder.h"

namespace HookAnalysis {

namespace {

// A null flag means the analysis can never be cancelled; a relaxed load is enough, as only the
// flag's own value is read.
bool cancelled(const Options &o)
{
    return o.cancel && o.cancel->load(std::memory_order_relaxed);
}

}

Result analyseFile(const QString &path, const Options &options)
{
    Result result;
    if (cancelled(options)) {
        result.status = Result::Status::Cancelled;
        return result;
    }
    LowRateDecoder decoder(path, options.rate > 0 ? options.rate : LowRateDecoder::DefaultRate);
    if (!decoder.open()) {
        result.error = decoder.error();
        return result;
    }
    result.seconds = decoder.durationSeconds();
    if (result.seconds > HookFinder::LongestSeconds) {
        result.status = Result::Status::TooLong;
        return result;
    }
    ChromaFeatures features(decoder.rate());
    std::vector<float> block;
    // The loop ends both at the end of the stream and on an error; the two are told apart after it
    // by decoder.error().
    while (decoder.read(block)) {
        if (cancelled(options)) {
            result.status = Result::Status::Cancelled;
            return result;
        }
        features.feed(block.data(), qsizetype(block.size()));
        // A file whose stated length was short of the truth (an MP3 without
        // a header) is stopped as soon as it is too long.
        if (features.seconds() > HookFinder::LongestSeconds) {
            result.seconds = features.seconds();
            result.status = Result::Status::TooLong;
            return result;
        }
        if (options.progress)
            options.progress(features.seconds());
    }
    if (!decoder.error().isEmpty()) {
        result.error = decoder.error();
        return result;
    }
    if (cancelled(options)) {
        result.status = Result::Status::Cancelled;
        return result;
    }
    // Called once, after the last feed, so the last partial frame is closed before the finder
    // reads the frames.
    features.finish();
    result.seconds = features.seconds();
    result.hook = HookFinder::find(features);
    result.status = result.hook.found() ? Result::Status::Found : Result::Status::NoHook;
    return result;
}

}
