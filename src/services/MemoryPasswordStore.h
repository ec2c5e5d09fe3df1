// A password store that keeps its secrets in memory for the run only. Thread-safe.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include "services/PasswordStore.h"

class MemoryPasswordStore : public PasswordStore
{
public:
    [[nodiscard]] int Load(const QString& key, QString* secret) override;
    [[nodiscard]] int Save(const QString& key, const QString& secret) override;
    [[nodiscard]] int Remove(const QString& key) override;

private:
    QMutex m_mutex;
    QHash<QString, QString> m_secrets;
};
