// One entry of a register list: the unique identifier of a register, nothing more. Every register
// list passed between units is a SharedList<RegisterIdentification>, whose order is significant.
// Plain value type; built on the loader thread, read-only afterwards.
#pragma once

#include <QtCore/QString>

class RegisterIdentification
{
public:
    RegisterIdentification() = default;
    explicit RegisterIdentification(QString uniqueIdentifier);

    QString GetUniqueIdentifier() const { return m_uniqueIdentifier; }
    void SetUniqueIdentifier(const QString& uniqueIdentifier) { m_uniqueIdentifier = uniqueIdentifier; }

    /// Entries name the same register only when their texts match exactly, letter case included.
    bool operator==(const RegisterIdentification& other) const = default;

private:
    QString m_uniqueIdentifier;
};
