// Shared lists of the description model: every copy of a record refers to the same list object,
// and the objects in it live as long as any copy can reach them.
#pragma once

#include <memory>

#include <QtCore/QList>
#include <QtCore/QStringList>

template <class T> using SharedList = std::shared_ptr<QList<std::shared_ptr<T>>>;

using SharedStringList = std::shared_ptr<QStringList>;

template <class T> SharedList<T> MakeSharedList() { return std::make_shared<QList<std::shared_ptr<T>>>(); }

inline SharedStringList MakeSharedStringList() { return std::make_shared<QStringList>(); }
