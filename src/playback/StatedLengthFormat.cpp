#include "StatedLengthFormat.h"

#include "formats/AudioFileLength.h"

std::unique_ptr<SourceFormat> StatedLengthFormat::forFile(const QString &path)
{
    const ExactLength length = AudioFileLength::probeFile(path);
    if (!length.known())
        return nullptr;
    return std::unique_ptr<SourceFormat>(new StatedLengthFormat(length));
}
