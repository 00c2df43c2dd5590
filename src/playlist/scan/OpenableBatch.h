#pragma once

#include <cstddef>
#include <vector>

// Tells which files open for reading, as PathTests' opensForReading does one
// by one, for many at a time. Where the kernel offers io_uring, a batch of
// opens with their closes costs one system call instead of two per file;
// otherwise (or if the ring refuses an operation) it opens and closes file by
// file. Meant for one thread.
class OpenableBatch
{
public:
    OpenableBatch();
    ~OpenableBatch();
    OpenableBatch(const OpenableBatch &) = delete;
    OpenableBatch &operator=(const OpenableBatch &) = delete;

    struct File
    {
        int dirFd; // the open folder the name is in
        const char *name; // a regular file's name
    };

    // opened[i] tells whether files[i] opened (and was closed again).
    void check(const std::vector<File> &files, std::vector<bool> &opened);

    bool usesRing() const { return m_ring >= 0; }

private:
    bool setUpRing();
    void dropRing();
    size_t chunkSize() const;
    bool checkChunk(const File *files, size_t count, std::vector<bool>::iterator opened);
    bool checkChunkDirect(const File *files, size_t count, std::vector<bool>::iterator opened);
    void submit(unsigned count);
    void reap(unsigned count, std::vector<int> &results);

    int m_ring = -1;
    // Opens go into the ring's own file table and are closed there by a
    // linked request, so a file costs no descriptor and one submission.
    bool m_direct = false;
    void *m_sqRing = nullptr;
    size_t m_sqRingSize = 0;
    void *m_cqRing = nullptr;
    size_t m_cqRingSize = 0;
    void *m_sqes = nullptr;
    size_t m_sqesSize = 0;
    unsigned m_entries = 0;
    unsigned *m_sqTail = nullptr;
    unsigned *m_sqMask = nullptr;
    unsigned *m_sqArray = nullptr;
    unsigned *m_cqHead = nullptr;
    unsigned *m_cqTail = nullptr;
    unsigned *m_cqMask = nullptr;
    void *m_cqes = nullptr;
};
