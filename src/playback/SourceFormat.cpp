#include "SourceFormat.h"

#include "Mp3SourceFormat.h"

std::unique_ptr<SourceFormat> SourceFormat::forFile(const QString &path)
{
    return Mp3SourceFormat::forFile(path);
}
