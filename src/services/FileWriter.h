// The one writer of every file the program writes: the file is replaced whole or not at all. The text
// goes to a temporary file beside it, every write and the final flush are checked, and only then is it
// renamed over the old file; on any failure the old file stays as it was. The temporaries that earlier
// runs' writes of the same file left when they were killed are removed when it is written again.
// Not thread-safe: one object belongs to one thread.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSaveFile>
#include <QtCore/QString>

class FileWriter
{
public:
    /// Nothing happens until Open. The folder must exist.
    explicit FileWriter(const QString& fileName);
    /// Without a successful Commit the old file stays as it was.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    [[nodiscard]] bool Open();
    /// False when this or an earlier write failed; after a failure nothing more is written.
    bool Write(const QByteArray& bytes);
    bool Write(const char* data, qint64 size);
    /// Flushes and replaces the old file. False, keeping the old file, when anything failed since Open.
    [[nodiscard]] bool Commit();
    /// Why the last operation failed, with the file's name.
    QString ErrorString() const { return m_errorString; }
    /// The same reason without the file's name ("the disk is full").
    QString Reason() const { return m_reason; }

    /// Why a file operation failed with that errno code, in the program's language; the system's
    /// (English) text for a code the program has no text of, empty for 0.
    static QString ReasonOf(int code);

    /// Open, Write and Commit in one call; on failure *errorString and *reason (when given) tell why.
    [[nodiscard]] static bool WriteFile(const QString& fileName, const QByteArray& content,
                                        QString* errorString = nullptr, QString* reason = nullptr);

private:
    void Fail();
    void Fail(int code);
    void RemoveStaleTemporaries() const;

    QSaveFile m_file;
    QString m_errorString;
    QString m_reason;
    bool m_failed = false;
};
