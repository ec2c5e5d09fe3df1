/*
 * Builds the fault raised for a statement tree that nests too deeply, naming the place in its
 * message once that place is known.
 */
#include "model/readers/StatementNesting.h"

namespace StatementNesting {
namespace {
QString Message(const QString& where)
{
    QString text = QStringLiteral("statements nest more than %1 levels deep").arg(kMaxDepth);
    if (!where.isEmpty()) {
        text += QStringLiteral(" in ") + where;
    }
    return text;
}
} // namespace

TooDeep::TooDeep(const QString& where)
    : std::runtime_error(Message(where).toStdString())
    , m_where(where)
{
}
} // namespace StatementNesting
