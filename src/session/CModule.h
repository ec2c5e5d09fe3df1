// One expansion module as placed in a rack: its width in slots, identity and names. A plain value.
#pragma once

#include <cstdint>

#include <QtCore/QString>

class CModule
{
public:
    static constexpr int kSizeAccepted = 1;
    static constexpr int kValueAccepted = 0;
    static constexpr int kValueRefused = -1;
    static constexpr int kSizeRefused = -2;

    /// 1 when the size is 1, 2, 4, 8 or 16; -2 and no change otherwise.
    [[nodiscard]] int SetSize(int size);
    /// 0, or -1 and no change for 65535 and above.
    [[nodiscard]] int SetId(uint32_t id);
    [[nodiscard]] int SetVersion(uint32_t version);
    /// 0, or -1 and no change for a text of 40 characters or more.
    [[nodiscard]] int SetName(const QString& name);
    [[nodiscard]] int SetDescription(const QString& description);

    int GetSize() const { return m_size; }
    uint32_t GetId() const { return m_id; }
    uint32_t GetVersion() const { return m_version; }
    QString GetName() const { return m_name; }
    QString GetDescription() const { return m_description; }

    /// Makes it the empty module again.
    void Clear();

private:
    int32_t m_size = 0;
    uint32_t m_id = 0;
    uint32_t m_version = 0;
    QString m_name;
    QString m_description;
};
