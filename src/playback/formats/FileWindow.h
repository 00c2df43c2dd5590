#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

// Reads of a file through one window of bytes, read again only when a
// look falls outside it: the frame searches look at many places close
// together.
class FileWindow
{
public:
    explicit FileWindow(QIODevice &file, qint64 windowBytes = 64 * 1024)
        : m_file(file)
        , m_windowBytes(windowBytes)
        , m_size(file.size())
    {
    }

    qint64 size() const { return m_size; }

    // At least `need` bytes from offset (fewer at the end of the file); null
    // with available 0 when nothing can be read there.
    const uchar *at(qint64 offset, qint64 need, qint64 &available)
    {
        available = 0;
        if (offset < 0 || offset >= m_size)
            return nullptr;
        if (offset < m_start || offset + need > m_start + m_bytes.size()) {
            if (!m_file.seek(offset))
                return nullptr;
            m_bytes = m_file.read(qMax(need, m_windowBytes));
            m_start = offset;
        }
        available = m_start + m_bytes.size() - offset;
        return available > 0 ? reinterpret_cast<const uchar *>(m_bytes.constData()) + (offset - m_start) : nullptr;
    }

private:
    QIODevice &m_file;
    const qint64 m_windowBytes;
    const qint64 m_size;
    QByteArray m_bytes;
    qint64 m_start = -1;
};
