// How deep the statement trees of a description may nest. Reading, evaluating and freeing a tree each
// recurse once per level: real descriptions nest a few levels, while a damaged or hostile file could
// nest thousands and exhaust the stack. Every statement reader counts its levels in its own context.
#pragma once

#include <stdexcept>

#include <QtCore/QScopeGuard>
#include <QtCore/QString>

namespace StatementNesting {
inline constexpr int kMaxDepth = 64;

/// Raised by a reader when a statement nests deeper than kMaxDepth. It is no reader's ordinary fault
/// (those some readers turn into a bare statement): it passes through them and refuses the file.
class TooDeep : public std::runtime_error
{
public:
    /// where names the outermost statement of the tree; empty while the fault is on its way up.
    explicit TooDeep(const QString& where);
    QString Where() const { return m_where; }

private:
    QString m_where;
};

/// Runs read() one level deeper; raises TooDeep past kMaxDepth. The outermost level adds where()
/// (the place of the whole tree in the file) to the fault, so the message stays short.
template <class Read, class Where> auto Nested(int& depth, Read read, Where where) -> decltype(read())
{
    if (depth >= kMaxDepth) {
        throw TooDeep(QString());
    }
    ++depth;
    const auto leave = qScopeGuard([&depth] { --depth; });
    if (depth > 1) {
        return read();
    }
    try {
        return read();
    } catch (const TooDeep& fault) {
        if (!fault.Where().isEmpty()) {
            throw;
        }
        throw TooDeep(where());
    }
}
} // namespace StatementNesting
