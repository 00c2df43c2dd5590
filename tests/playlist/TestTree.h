#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Builds folder trees for the playlist tests under a root folder. Relative
// paths use "/"; files are created empty, which is all a listing looks at.
class TestTree
{
public:
    explicit TestTree(QString root);
    // Removes the whole tree, raw names included (which Qt cannot name).
    ~TestTree();
    TestTree(const TestTree &) = delete;
    TestTree &operator=(const TestTree &) = delete;

    const QString &root() const { return m_root; }
    // root + "/" + relative.
    QString path(const QString &relative) const;

    // Creates the folder and its parents; returns its path.
    QString folder(const QString &relative) const;
    // Creates an empty file (and its folders); returns its path.
    QString file(const QString &relative) const;
    // Several files in one go.
    void files(const QStringList &relatives) const;
    // A FIFO; false when it could not be made.
    bool fifo(const QString &relative) const;
    // A symbolic link at relative pointing to target.
    bool link(const QString &relative, const QString &target) const;
    // A folder or file whose name is given as raw bytes (not necessarily UTF-8).
    bool rawFolder(const QByteArray &relative) const;
    bool rawFile(const QByteArray &relative) const;

    // The names of the sub-folders (or the files) of a folder, in the order
    // the file system lists them.
    static QStringList listedFolders(const QString &folder);

private:
    QString m_root;
};
