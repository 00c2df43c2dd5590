/*
 * Reports which files open for reading. The constructor creates and maps a kernel io_uring; check
 * then splits the files into chunks and sends each chunk either as opens followed by a separate
 * batch of closes, or as linked open-and-close pairs into the ring's own file table when
 * registering that table succeeded. Results come back tagged with each request's index. If any
 * chunk fails or is refused, the ring is dropped, and that chunk and every later one are checked
 * file by file through FileChecks.
 */
#include "scan/OpenableBatch.h"

#include "files/FileChecks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// This is only a request: the kernel reports the real submission queue size in sq_entries, and
// that reported size is what m_entries keeps.
constexpr unsigned RingEntries = 256;
constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Retries only when interrupted by a signal. GETEVENTS makes the call wait until minComplete
// completions exist. It returns the number of requests submitted, or -1.
int enter(int ring, unsigned toSubmit, unsigned minComplete)
{
    for (;;) {
        const long r = ::syscall(__NR_io_uring_enter, ring, toSubmit, minComplete, IORING_ENTER_GETEVENTS, nullptr, 0);
        if (r >= 0 || errno != EINTR)
            return static_cast<int>(r);
    }
}

// Returns nullptr on failure, so dropRing can tell which regions need unmapping.
void *mapRing(int ring, size_t size, off_t offset)
{
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, offset);
    return p == MAP_FAILED ? nullptr : p;
}

// The offsets come from the kernel's setup parameters and are measured in bytes from the start of
// the mapped region.
template<class T> T *at(void *base, unsigned offset)
{
    return reinterpret_cast<T *>(static_cast<char *>(base) + offset);
}

}

OpenableBatch::OpenableBatch()
{
    setUpRing();
}

OpenableBatch::~OpenableBatch()
{
    dropRing();
}

bool OpenableBatch::setUpRing()
{
    io_uring_params params;
    std::memset(&params, 0, sizeof params);
    // On failure m_ring stays -1, so usesRing is false and check tests every file one by one.
    const long fd = ::syscall(__NR_io_uring_setup, RingEntries, &params);
    if (fd < 0)
        return false;
    m_ring = static_cast<int>(fd);
    m_entries = params.sq_entries;
    // Each region's size is its offset table's last array start plus that array's length, so every
    // head, tail, mask and array lies inside the mapping.
    m_sqRingSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    m_cqRingSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    m_sqesSize = params.sq_entries * sizeof(io_uring_sqe);
    m_sqRing = mapRing(m_ring, m_sqRingSize, IORING_OFF_SQ_RING);
    m_cqRing = mapRing(m_ring, m_cqRingSize, IORING_OFF_CQ_RING);
    m_sqes = mapRing(m_ring, m_sqesSize, IORING_OFF_SQES);
    // If any one of the three maps fails, the whole ring is dropped.
    if (!m_sqRing || !m_cqRing || !m_sqes) {
        dropRing();
        return false;
    }
    m_sqTail = at<unsigned>(m_sqRing, params.sq_off.tail);
    m_sqMask = at<unsigned>(m_sqRing, params.sq_off.ring_mask);
    m_sqArray = at<unsigned>(m_sqRing, params.sq_off.array);
    m_cqHead = at<unsigned>(m_cqRing, params.cq_off.head);
    m_cqTail = at<unsigned>(m_cqRing, params.cq_off.tail);
    m_cqMask = at<unsigned>(m_cqRing, params.cq_off.ring_mask);
    m_cqes = at<void>(m_cqRing, params.cq_off.cqes);

    io_uring_rsrc_register table;
    std::memset(&table, 0, sizeof table);
    // A direct-mode chunk holds m_entries / 2 files, each with its own slot. With 256 entries that
    // gives slots for 128 files. If registration fails, only m_direct stays false.
    table.nr = m_entries / 2;
    table.flags = IORING_RSRC_REGISTER_SPARSE;
    m_direct = ::syscall(__NR_io_uring_register, m_ring, IORING_REGISTER_FILES2, &table, sizeof table) == 0;
    return true;
}

// Can be called repeatedly; it leaves the object in the same state as a failed setup.
void OpenableBatch::dropRing()
{
    if (m_sqes)
        ::munmap(m_sqes, m_sqesSize);
    if (m_cqRing)
        ::munmap(m_cqRing, m_cqRingSize);
    if (m_sqRing)
        ::munmap(m_sqRing, m_sqRingSize);
    m_sqes = m_cqRing = m_sqRing = nullptr;
    if (m_ring >= 0)
        ::close(m_ring);
    m_ring = -1;
    m_direct = false;
}

size_t OpenableBatch::chunkSize() const
{
    // Direct mode uses two submissions per file, so a 256-entry queue takes 128 files per chunk.
    return m_direct ? m_entries / 2 : m_entries;
}

void OpenableBatch::check(const std::vector<File> &files, std::vector<bool> &opened)
{
    opened.assign(files.size(), false);
    size_t done = 0;
    while (done < files.size() && m_ring >= 0) {
        const size_t count = std::min<size_t>(files.size() - done, chunkSize());
        const auto out = opened.begin() + static_cast<long>(done);
        // A failed chunk leaves done where it was, and dropRing ends the loop, so the loop below
        // re-checks that same chunk file by file.
        if (!(m_direct ? checkChunkDirect(files.data() + done, count, out)
                       : checkChunk(files.data() + done, count, out)))
            dropRing();
        else
            done += count;
    }
    for (; done < files.size(); ++done)
        opened[done] = FileChecks::opensForReading(files[done].dirFd, files[done].name);
}

void OpenableBatch::submit(unsigned count)
{
    // The release store makes the entries written before it visible to the kernel before the new
    // tail is.
    __atomic_store_n(m_sqTail, *m_sqTail + count, __ATOMIC_RELEASE);
}

// Drains completions until count have arrived, placing each result at its user_data index. If
// waiting fails, it stops early, and the missing results keep their preset value.
void OpenableBatch::reap(unsigned count, std::vector<int> &results)
{
    auto *cqes = static_cast<io_uring_cqe *>(m_cqes);
    unsigned head = *m_cqHead;
    unsigned got = 0;
    while (got < count) {
        const unsigned tail = __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE);
        for (; head != tail; ++head, ++got) {
            const io_uring_cqe &c = cqes[head & *m_cqMask];
            results[c.user_data] = c.res;
        }
        __atomic_store_n(m_cqHead, head, __ATOMIC_RELEASE);
        if (got < count && enter(m_ring, 0, count - got) < 0)
            break;
    }
}

bool OpenableBatch::checkChunk(const File *files, size_t count, std::vector<bool>::iterator opened)
{
    auto *sqes = static_cast<io_uring_sqe *>(m_sqes);
    // Every slot is preset to -EINVAL, so an open that is never reaped counts as refused.
    std::vector<int> results(count, -EINVAL);

    unsigned tail = *m_sqTail;
    for (size_t i = 0; i < count; ++i, ++tail) {
        const unsigned index = tail & *m_sqMask;
        io_uring_sqe &s = sqes[index];
        std::memset(&s, 0, sizeof s);
        s.opcode = IORING_OP_OPENAT;
        s.fd = files[i].dirFd;
        s.addr = reinterpret_cast<__u64>(files[i].name);
        s.open_flags = OpenFlags;
        s.user_data = i;
        m_sqArray[index] = index;
    }
    submit(static_cast<unsigned>(count));
    // The chunk fails unless every request was submitted.
    if (enter(m_ring, static_cast<unsigned>(count), static_cast<unsigned>(count)) != static_cast<int>(count))
        return false;
    reap(static_cast<unsigned>(count), results);

    // An opcode the kernel does not know answers EINVAL, which a plain open
    // of a regular file never does: then this chunk is done file by file.
    bool refused = false;
    std::vector<int> fds;
    for (size_t i = 0; i < count; ++i) {
        if (results[i] >= 0)
            fds.push_back(results[i]);
        else if (results[i] == -EINVAL || results[i] == -EOPNOTSUPP)
            refused = true;
        opened[static_cast<long>(i)] = results[i] >= 0;
    }

    // If the close batch cannot be submitted, every entry keeps -EINVAL, and the loop below closes
    // each descriptor directly.
    std::vector<int> closed(fds.size(), -EINVAL);
    tail = *m_sqTail;
    for (size_t i = 0; i < fds.size(); ++i, ++tail) {
        const unsigned index = tail & *m_sqMask;
        io_uring_sqe &s = sqes[index];
        std::memset(&s, 0, sizeof s);
        s.opcode = IORING_OP_CLOSE;
        s.fd = fds[i];
        s.user_data = i;
        m_sqArray[index] = index;
    }
    if (!fds.empty()) {
        submit(static_cast<unsigned>(fds.size()));
        if (enter(m_ring, static_cast<unsigned>(fds.size()), static_cast<unsigned>(fds.size()))
            == static_cast<int>(fds.size()))
            reap(static_cast<unsigned>(fds.size()), closed);
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (closed[i] == -EINVAL || closed[i] == -EOPNOTSUPP) {
            ::close(fds[i]);
            refused = true;
        }
    }
    return !refused;
}

bool OpenableBatch::checkChunkDirect(const File *files, size_t count, std::vector<bool>::iterator opened)
{
    auto *sqes = static_cast<io_uring_sqe *>(m_sqes);
    // Two requests per file: an open and its linked close.
    const size_t requests = 2 * count;
    std::vector<int> results(requests, -EINVAL);

    unsigned tail = *m_sqTail;
    for (size_t i = 0; i < count; ++i) {
        // File i opens into slot i; the close of that slot runs only after
        // the open succeeded.
        unsigned index = tail++ & *m_sqMask;
        io_uring_sqe *s = &sqes[index];
        std::memset(s, 0, sizeof *s);
        s->opcode = IORING_OP_OPENAT;
        s->flags = IOSQE_IO_LINK;
        s->fd = files[i].dirFd;
        s->addr = reinterpret_cast<__u64>(files[i].name);
        // A slot of the ring's table is no descriptor of the process, and
        // the kernel refuses close-on-exec for it.
        s->open_flags = OpenFlags & ~O_CLOEXEC;
        // file_index i + 1 names table slot i; a value of 0 would request an ordinary descriptor.
        s->file_index = static_cast<__u32>(i + 1);
        // Even user_data values mark the opens and odd values the closes, so results[2i] and
        // results[2i+1] belong to file i.
        s->user_data = 2 * i;
        m_sqArray[index] = index;

        index = tail++ & *m_sqMask;
        s = &sqes[index];
        std::memset(s, 0, sizeof *s);
        s->opcode = IORING_OP_CLOSE;
        s->file_index = static_cast<__u32>(i + 1);
        s->user_data = 2 * i + 1;
        m_sqArray[index] = index;
    }
    submit(static_cast<unsigned>(requests));
    if (enter(m_ring, static_cast<unsigned>(requests), static_cast<unsigned>(requests)) != static_cast<int>(requests))
        return false;
    reap(static_cast<unsigned>(requests), results);

    bool refused = false;
    for (size_t i = 0; i < count; ++i) {
        const int open = results[2 * i];
        const int close = results[2 * i + 1];
        // A close that fails after a successful open leaves its table slot filled, so the ring is
        // given up instead of reusing that slot.
        if (open == -EINVAL || open == -EOPNOTSUPP || (open >= 0 && close < 0))
            refused = true;
        opened[static_cast<long>(i)] = open >= 0;
    }
    return !refused;
}
