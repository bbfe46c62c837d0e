#pragma once
// Files replaced whole: the new content is written to a file beside the target and put in its
// place (rename) only once every byte is out and flushed to disk, so a failure leaves the old
// file as it was. While it is written the file has no name (O_TMPFILE), so a kill leaves
// nothing beside the target; on file systems without unnamed files it has a hidden name
// (".<target name>.<random>.tmp"). A file saved over keeps its permissions.
// Thread: any; one object per thread.
#include <QByteArrayView>
#include <QString>

namespace platform {

class FileBeside {
public:
    explicit FileBeside(QString target);
    // Removes the file unless it was committed.
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    // Creates the empty file; false when the target's folder cannot take it.
    bool create();
    // A name by which writers that open files by name reach it (while this object lives).
    QString path() const;
    // Writes every byte at the end of what was written through write(); false on any error.
    bool write(QByteArrayView bytes);
    // Flushes it to disk and puts it in place of the target. False (and the target untouched)
    // when anything failed, an earlier write() included.
    bool commit();

private:
    void discard();

    QString target_;
    QString named_;  // the hidden name, when the file has one
    int fd_ = -1;
    bool failed_ = false;
};

// Replaces the file at path by bytes through a FileBeside. False when anything failed; the old
// file is then whole.
bool replace_file(const QString& path, QByteArrayView bytes);

}  // namespace platform
