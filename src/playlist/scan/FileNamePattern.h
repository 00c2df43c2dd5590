#pragma once

#include <QString>

// A file-name wildcard: "*" stands for any run of characters, "?" for one.
// It is compared with the whole name, without regard to case. "*.*" takes
// every name, with or without an extension, as wildcard searches always have.
class FileNamePattern
{
public:
    explicit FileNamePattern(const QString &pattern);

    bool matches(const QString &name) const;

private:
    QString m_folded;
    bool m_everything = false;
};
