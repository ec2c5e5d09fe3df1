#include "services/FileWriter.h"

#include <cerrno>
#include <cstring>

FileWriter::FileWriter(const QString& fileName)
    : m_file(fileName)
{
    // A file that cannot be replaced by renaming fails; it is never rewritten in place, where a failure
    // would leave it cut.
    m_file.setDirectWriteFallback(false);
}

FileWriter::~FileWriter()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
    }
}

bool FileWriter::Open()
{
    m_failed = false;
    m_errorString.clear();
    if (!m_file.open(QIODevice::WriteOnly)) {
        Fail();
        return false;
    }
    return true;
}

bool FileWriter::Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }

bool FileWriter::Write(const char* data, qint64 size)
{
    if (m_failed || !m_file.isOpen()) {
        m_failed = true;
        return false;
    }
    if (m_file.write(data, size) != size) {
        Fail();
        return false;
    }
    return true;
}

bool FileWriter::Commit()
{
    if (!m_file.isOpen()) {
        m_failed = true;
        if (m_errorString.isEmpty()) {
            m_errorString = QStringLiteral("The file %1 was not opened for writing.").arg(m_file.fileName());
        }
        return false;
    }
    // QSaveFile keeps the last writes in a buffer and, when writing it out on commit fails, still
    // renames the cut file over the old one: the flush is done and checked here, before the commit.
    if (m_failed || !m_file.flush() || m_file.error() != QFileDevice::NoError) {
        Fail();
        return false;
    }
    if (!m_file.commit()) {
        Fail();
        return false;
    }
    return true;
}

void FileWriter::Fail()
{
    // Called right after the failing call: errno still tells why (a buffered write that failed on
    // flush leaves Qt with no text of its own).
    const int code = errno;
    if (!m_failed || m_errorString.isEmpty()) {
        QString reason = m_file.errorString();
        if ((reason.isEmpty() || reason == QLatin1String("Unknown error")) && code != 0) {
            reason = QString::fromLocal8Bit(std::strerror(code));
        }
        m_errorString = QStringLiteral("Cannot write the file %1: %2").arg(m_file.fileName(), reason);
    }
    m_failed = true;
    if (m_file.isOpen()) {
        m_file.cancelWriting();
    }
}

bool FileWriter::WriteFile(const QString& fileName, const QByteArray& content, QString* errorString)
{
    FileWriter writer(fileName);
    const bool ok = writer.Open() && writer.Write(content) && writer.Commit();
    if (!ok && errorString != nullptr) {
        *errorString = writer.ErrorString();
    }
    return ok;
}
