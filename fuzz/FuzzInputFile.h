// The description and settings readers take file paths, as the program hands them what a user put in
// a folder: a harness writes each input to one file of its own and lets the reader open it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

class FuzzInputFile
{
public:
    /// name is the file's name inside a folder of this process (parallel workers never share one).
    explicit FuzzInputFile(const QString& name)
        : m_folder(std::make_unique<QTemporaryDir>())
        , m_path(QDir(m_folder->path()).filePath(name))
    {
    }

    const QString& Path() const { return m_path; }
    QString Folder() const { return m_folder->path(); }

    void Write(const uint8_t* data, size_t size) const
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};
