#include "support/TestSupport.h"

#include <QtCore/QFile>

namespace TestSupport {
QString FixturePath(const QString& relative)
{
    return QStringLiteral(ORVALIS_FIXTURES_DIR) + QLatin1Char('/') + relative;
}

QByteArray ReadFixture(const QString& relative)
{
    QFile file(FixturePath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}
} // namespace TestSupport
