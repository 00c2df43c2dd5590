#pragma once

#include <cstddef>
#include <vector>

// Tells which files of one folder open for reading, as PathTests'
// opensForReading does one by one, for many at a time. Where the kernel
// offers io_uring, each batch of opens and its closes cost one system call
// each instead of two per file; otherwise (or if the ring refuses an
// operation) it opens and closes file by file. Meant for one thread.
class OpenableBatch
{
public:
    OpenableBatch();
    ~OpenableBatch();
    OpenableBatch(const OpenableBatch &) = delete;
    OpenableBatch &operator=(const OpenableBatch &) = delete;

    // names: entries of the folder open as dirFd, each a regular file.
    // opened[i] tells whether names[i] opened (and was closed again).
    void check(int dirFd, const std::vector<const char *> &names, std::vector<bool> &opened);

    bool usesRing() const { return m_ring >= 0; }

private:
    bool setUpRing();
    void dropRing();
    bool checkChunk(int dirFd, const char *const *names, size_t count, std::vector<bool>::iterator opened);
    void submit(unsigned count);
    void reap(unsigned count, std::vector<int> &results);

    int m_ring = -1;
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
