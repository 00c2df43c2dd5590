#include "scan/FileListing.h"

#include "files/FileChecks.h"
#include "paths/OddChars.h"
#include "scan/DirectoryReader.h"
#include "scan/FileNamePattern.h"
#include "trap/TrapError.h"

#include <QFile>

#include <cerrno>
#include <cstring>

QStringList ListFiles(const QString &folder, const QString &pattern)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir.append(QLatin1Char('/'));

    QStringList names;
    const QByteArray native = QFile::encodeName(dir);
    if (native.contains('\0'))
        return names;
    DirectoryReader reader(native.constData());
    if (!reader.isOpen()) {
        if (reader.openError() == ENOENT || reader.openError() == ENOTDIR)
            return names;
        throw TrapError(DirectoryReader::describe(reader.openError()));
    }

    const FileNamePattern match(pattern);
    while (const dirent *e = reader.next()) {
        if (e->d_type == DT_DIR)
            continue;
        const std::string_view raw(e->d_name, std::strlen(e->d_name));
        // A name that is not UTF-8 could not be opened again from its text.
        if (!OddChars::isValidUtf8(raw))
            continue;
        const QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        if (!match.matches(name))
            continue;
        if (!reader.isRegularFile(e) || !FileChecks::mayRead(reader.fd(), e->d_name))
            continue;
        names.append(name);
    }
    if (reader.readError() != 0)
        throw TrapError(DirectoryReader::describe(reader.readError()));
    return names;
}

bool IsAcceptedFile(const QString &, const QString &name)
{
    return !name.startsWith(QLatin1Char('~')) && !name.startsWith(QLatin1Char('.'));
}
