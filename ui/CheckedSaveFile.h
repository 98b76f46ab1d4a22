#pragma once
// A file written beside its name and moved over it on commit (QSaveFile) that also keeps
// track of writes cut short. The file engine answers a write that stops part way (a full
// disk, a size limit) with the shorter count and no error, and not every image encoder
// looks at the count, so the file would be committed cut short.
#include <QSaveFile>
#include <QString>

class CheckedSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // Whether some write did not take all of its bytes.
    bool WriteFailed() const { return m_writeFailed; }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        const qint64 written = QSaveFile::writeData(data, length);
        if (written != length)
            m_writeFailed = true;
        return written;
    }

private:
    bool m_writeFailed = false;
};
