/*
 * Stores a register's identifier, taken by value and moved into place.
 */
#include "model/RegisterIdentification.h"

#include <utility>

RegisterIdentification::RegisterIdentification(QString uniqueIdentifier)
    : m_uniqueIdentifier(std::move(uniqueIdentifier))
{
}
