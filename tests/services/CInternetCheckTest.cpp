// The reachability check before the online firmware list: a server on this machine that listens is
// reached, one that went away or an address without a host is not.

#include "services/CInternetCheck.h"

#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

namespace {
constexpr int kTimeoutMs = 20000;

TEST(CInternetCheckTest, ReachesAListeningServerOnItsPort)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(CInternetCheck::CanReach(
        QUrl(QStringLiteral("http://127.0.0.1:%1/fw/").arg(server.serverPort())), kTimeoutMs));
}

TEST(CInternetCheckTest, AServerThatWentAwayOrAnAddressWithoutHostIsNotReached)
{
    quint16 gone = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        gone = closed.serverPort();
    }
    EXPECT_FALSE(
        CInternetCheck::CanReach(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(gone)), kTimeoutMs));
    EXPECT_FALSE(CInternetCheck::CanReach(QUrl(QStringLiteral("fw/InfoSistema.json")), kTimeoutMs));
    EXPECT_FALSE(CInternetCheck::CanReach(QUrl(), kTimeoutMs));
}
} // namespace
