/*
 * Chooses MP3 support when it takes the file, else stated-length support, or none.
 */
#include "SourceFormat.h"

#include "Mp3SourceFormat.h"
#include "StatedLengthFormat.h"

std::unique_ptr<SourceFormat> SourceFormat::forFile(const QString &path)
{
    if (auto mp3 = Mp3SourceFormat::forFile(path))
        return mp3;
    return StatedLengthFormat::forFile(path);
}
