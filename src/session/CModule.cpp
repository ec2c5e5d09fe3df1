/*
 * Guarded setters for a module's fields: each checks its argument first and, when it refuses it,
 * leaves the earlier value in place.
 */
#include "session/CModule.h"

namespace {
// Both bounds are exclusive: 65534 and 39 characters still pass.
constexpr uint32_t kIdLimit = 0xFFFF;
constexpr int kTextLimit = 40;
} // namespace

// Acceptance is 1 here but 0 in the other setters, so one shared test for zero would misread it.
int CModule::SetSize(int size)
{
    switch (size) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
        m_size = size;
        return kSizeAccepted;
    default:
        return kSizeRefused;
    }
}

int CModule::SetId(uint32_t id)
{
    if (id >= kIdLimit) {
        return kValueRefused;
    }
    m_id = id;
    return kValueAccepted;
}

int CModule::SetVersion(uint32_t version)
{
    if (version >= kIdLimit) {
        return kValueRefused;
    }
    m_version = version;
    return kValueAccepted;
}

int CModule::SetName(const QString& name)
{
    if (name.size() >= kTextLimit) {
        return kValueRefused;
    }
    m_name = name;
    return kValueAccepted;
}

int CModule::SetDescription(const QString& description)
{
    if (description.size() >= kTextLimit) {
        return kValueRefused;
    }
    m_description = description;
    return kValueAccepted;
}

void CModule::Clear() { *this = CModule(); }
