#include "services/FileWriter.h"

#include <cerrno>
#include <cstring>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include "services/UpdateFailureTexts.h"

namespace {
namespace UFT = UpdateFailureTexts;

// Before any file is written: a temporary older than this was left by an earlier run, never by a
// write of this one (two writes of one file at a time within the run stay apart).
const QDateTime kRunStart = QDateTime::currentDateTimeUtc();

// Not an errno code: a folder has the name of the file to write.
constexpr int kFolderInTheWay = -1;
} // namespace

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

QString FileWriter::ReasonOf(int code)
{
    switch (code) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return UFT::Text(UFT::kTextDiskFull);
    case EFBIG:
        return UFT::Text(UFT::kTextFileTooLarge);
    case EACCES:
    case EPERM:
        return UFT::Text(UFT::kTextNoPermission);
    case EROFS:
        return UFT::Text(UFT::kTextReadOnly);
    case ENOENT:
    case ENOTDIR:
        return UFT::Text(UFT::kTextNoFolder);
    case EIO:
        return UFT::Text(UFT::kTextDiskFailed);
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

bool FileWriter::Open()
{
    m_failed = false;
    m_errorString.clear();
    m_reason.clear();
    RemoveStaleTemporaries();
    // Qt refuses some names before any system call (a folder of that name, a file it may not write):
    // errno then still holds what an earlier, unrelated call left, which must not be told as the reason.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly)) {
        const QFileInfo target(m_file.fileName());
        if (target.isDir()) {
            Fail(kFolderInTheWay);
        } else if (errno == 0 && target.exists() && !target.isWritable()) {
            Fail(EACCES);
        } else {
            Fail();
        }
        return false;
    }
    return true;
}

void FileWriter::RemoveStaleTemporaries() const
{
    // The saving file's own name, a full stop and six letters: how the temporary of a write is named.
    const QFileInfo target(m_file.fileName());
    const QRegularExpression temporary(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(target.fileName()) +
                                            QStringLiteral("\\.[A-Za-z]{6}")));
    const QDir folder = target.absoluteDir();
    const QStringList names =
        folder.entryList({target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QFileInfo candidate(folder.filePath(name));
        if (temporary.match(name).hasMatch() && candidate.lastModified().toUTC() < kRunStart) {
            (void)QFile::remove(candidate.filePath());
        }
    }
}

bool FileWriter::Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }

bool FileWriter::Write(const char* data, qint64 size)
{
    if (m_failed || !m_file.isOpen()) {
        m_failed = true;
        return false;
    }
    errno = 0;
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
    errno = 0;
    if (m_failed || !m_file.flush() || m_file.error() != QFileDevice::NoError) {
        Fail();
        return false;
    }
    errno = 0;
    if (!m_file.commit()) {
        Fail();
        return false;
    }
    return true;
}

void FileWriter::Fail() { Fail(errno); }

void FileWriter::Fail(int code)
{
    // Called right after the failing call: errno still tells why. Qt's own text is English in every
    // language, and a buffered write that failed on flush leaves it with none.
    if (!m_failed || m_errorString.isEmpty()) {
        m_reason = code == kFolderInTheWay ? UFT::Text(UFT::kTextFolderInTheWay) : ReasonOf(code);
        if (m_reason.isEmpty()) {
            m_reason = m_file.errorString();
        }
        m_errorString = UFT::Text(UFT::kTextCannotWriteFile).arg(m_file.fileName(), m_reason);
    }
    m_failed = true;
    if (m_file.isOpen()) {
        m_file.cancelWriting();
    }
}

bool FileWriter::WriteFile(const QString& fileName, const QByteArray& content, QString* errorString,
                           QString* reason)
{
    FileWriter writer(fileName);
    const bool ok = writer.Open() && writer.Write(content) && writer.Commit();
    if (!ok && errorString != nullptr) {
        *errorString = writer.ErrorString();
    }
    if (!ok && reason != nullptr) {
        *reason = writer.Reason();
    }
    return ok;
}
