// The pieces the scan screen reaches from its pages, driven as a person does: the plus tile opens the
// network editor, answered by the dialog helper, and the network applied there is scanned against
// devsim.

#include <gtest/gtest.h>

#include "ScanScreenFixture.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"

using TestSupport::AnswerNextDialog;
using TestSupport::Press;
using TestSupport::Type;

namespace {
constexpr int kTcp = TFrameDeviceScanScreen::kTcp;

class ScanScreenEditorTest : public ScanScreenFixture
{
protected:
    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        ScanScreenFixture::TearDown();
    }

    /// Clicks the plus tile of the TCP/IP page once the page shows it; returns when the editor closed.
    void ClickTcpPlusTile()
    {
        ASSERT_TRUE(WaitUntil([&] { return Tile(kTcp, 0) != nullptr && Tile(kTcp, 0)->IsPlusTile(); }));
        Tile(kTcp, 0)->btnImageMouseDown(Qt::LeftButton);
    }
};
} // namespace

TEST_F(ScanScreenEditorTest, NetworkAppliedFromThePlusTileIsSavedAndScanned)
{
    SimLink& link = Serve(kc480, 2, SimLink::Medium::ModbusTcp);
    MakeScreen();
    screen->SetActivePage(kTcp);
    const auto editor =
        AnswerNextDialog({Type(QStringLiteral("Loopback"), QStringLiteral("edtConnectionName")),
                          Type(QStringLiteral("1"), QStringLiteral("edtScanMin")),
                          Type(QStringLiteral("3"), QStringLiteral("edtScanMax")),
                          Type(QStringLiteral("127.0.0.1"), QStringLiteral("edtEnderecoIP")),
                          Type(QString::number(link.Port()), QStringLiteral("edtPorta")),
                          Type(QStringLiteral("300"), QStringLiteral("edtTimeoutEthernet")),
                          Press(QStringLiteral("btnApply"))});
    ClickTcpPlusTile();
    ASSERT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();

    // The network is stored under its name and the page's worker walks its addresses.
    const IniFile saved(screen->TcpConnectionsPath());
    EXPECT_EQ(saved.ReadString(QStringLiteral("Loopback"), QStringLiteral("ModbusAddress"), {}),
              QStringLiteral("1-3"));
    ASSERT_EQ(screen->GetTcpNetworks().size(), size_t{1});
    EXPECT_EQ(screen->GetTcpNetworks().front().ConnectionName, QStringLiteral("Loopback"));
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kTcp).size() == size_t{2}; }));
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    ASSERT_EQ(screen->TcpViewList().size(), size_t{1});
    EXPECT_EQ(screen->TcpViewList().front().DeviceName, QStringLiteral("KC480"));
    EXPECT_EQ(screen->TcpViewList().front().Parameters.Address, 2);
    EXPECT_EQ(Tile(kTcp, 1)->BottomText(), QStringLiteral("Loopback"));
}

TEST_F(ScanScreenEditorTest, CancelAppliesNothingAndTheWorkerRunsAgain)
{
    MakeScreen();
    screen->SetActivePage(kTcp);
    const auto editor = AnswerNextDialog({Press(QStringLiteral("btnCancel"))});
    ClickTcpPlusTile();
    ASSERT_TRUE(editor->Finished());
    EXPECT_TRUE(screen->IsWorkerRunning(kTcp)) << "the tile stopped the scan; closing starts it again";
    EXPECT_TRUE(screen->GetTcpNetworks().empty());
    EXPECT_FALSE(QFileInfo::exists(screen->TcpConnectionsPath()));
}
