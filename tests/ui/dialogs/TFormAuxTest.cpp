/*
 * Checks the life of a TFormAux host: its constructor switches the busy overlay on, HostFrame
 * takes over a frame and its size, and the end of exec or the destructor switches the overlay off
 * and clears FormAux. The fixture records the overlay calls in order, so a missing or doubled call
 * shows. The tests set FormAux themselves after building a host, because the static CloseAuxForm
 * finds the open host through it.
 */
#include "ui/dialogs/TFormAux.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include "DialogsFixture.h"

namespace {
class TFormAuxTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        TFormAux::SetBusyOverlayHandler([this](bool on) { overlay.append(on); });
    }

    void TearDown() override
    {
        // The handler is static and holds this fixture's address, so it must go before the fixture
        // does.
        TFormAux::SetBusyOverlayHandler({});
        DialogsFixture::TearDown();
    }

    /// A frame as the screens host them: its own button ends the session.
    static QWidget* MakeFrame()
    {
        // Has no parent, so until HostFrame takes it over nobody else would free it.
        auto* frame = new QWidget;
        frame->resize(500, 420);
        auto* close = new QPushButton(QStringLiteral("Done"), frame);
        close->setObjectName(QStringLiteral("btnDone"));
        QObject::connect(close, &QPushButton::clicked, [] { TFormAux::CloseAuxForm(); });
        return frame;
    }

    QList<bool> overlay;
};

TEST_F(TFormAuxTest, HostsAFrameBehindTheBusyOverlayUntilTheFrameEndsIt)
{
    TFormAux host(nullptr);
    FormAux = &host;
    EXPECT_EQ(overlay, QList<bool>{true});
    // A QPointer turns null when its widget is deleted, which makes the release of the frame
    // visible below.
    QPointer<QWidget> frame = MakeFrame();
    host.HostFrame(frame);
    EXPECT_EQ(host.size(), QSize(500, 420));
    EXPECT_EQ(host.HostedFrame(), frame.data());
    TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnDone"))});
    host.exec();
    EXPECT_EQ(FormAux, nullptr);
    EXPECT_EQ(overlay, (QList<bool>{true, false}));
    // The frame is released with deleteLater. With exec over, no event loop is running to carry
    // that out, so the pending deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

TEST_F(TFormAuxTest, ClosingWithoutTheFrameAskingStillFreesItAndEndsTheOverlay)
{
    TFormAux host(nullptr);
    FormAux = &host;
    QPointer<QWidget> frame = MakeFrame();
    host.HostFrame(frame);
    TestSupport::AnswerNextDialog({TestSupport::Reject()});
    host.exec();
    EXPECT_EQ(FormAux, nullptr);
    EXPECT_EQ(overlay, (QList<bool>{true, false}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
}

TEST_F(TFormAuxTest, AnOwnerInTheClientAreaTheOverlayDisablesLeavesTheHostUsable)
{
    // As the main window does: the overlay disables the client area, and the screen opening the host
    // sits inside it.
    QWidget window;
    auto* clientArea = new QWidget(&window);
    auto* screen = new QWidget(clientArea);
    // Replaces the recording handler. The host is declared after the window and so destroyed
    // first, which keeps clientArea valid for a call from the host's destructor.
    TFormAux::SetBusyOverlayHandler([clientArea](bool on) { clientArea->setEnabled(!on); });
    window.show();
    TFormAux host(screen);
    FormAux = &host;
    // The overlay already went on inside the host's constructor, so the owner passed to it is
    // disabled by now.
    EXPECT_FALSE(screen->isEnabled());
    EXPECT_EQ(host.parentWidget(), &window);
    host.HostFrame(MakeFrame());
    bool enabled = false;
    const auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([&](QWidget* dialog) {
        enabled = dialog->isEnabled();
        // A real click, which a disabled button drops; a host still open after it is closed here so
        // that the test ends.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnDone")), Qt::LeftButton);
        if (dialog->isVisible()) {
            TFormAux::CloseAuxForm();
        }
    })});
    host.exec();
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(enabled);
    // Closing through CloseAuxForm counts as a rejection, even when the frame's own button asked
    // for it.
    EXPECT_EQ(host.result(), QDialog::Rejected);
    EXPECT_TRUE(clientArea->isEnabled());
}

TEST_F(TFormAuxTest, AHostDestroyedUnshownGivesTheWindowBack)
{
    {
        // Never executed, so only the destructor can end the overlay and clear the pointer.
        TFormAux host(nullptr);
        FormAux = &host;
    }
    EXPECT_EQ(FormAux, nullptr);
    EXPECT_EQ(overlay, (QList<bool>{true, false}));
    TFormAux::CloseAuxForm(); // none open: nothing happens
}
} // namespace

namespace {
TEST_F(TFormAuxTest, HostIsPlacedByTheProgramCentredOnItsOwnerAndOnTheScreen)
{
    // A window manager that places a frameless window itself need not report where; placed by the
    // program, the host's idea of its position is the real one, so its pop-ups open at their controls.
    QWidget owner;
    const QRect available = owner.screen()->availableGeometry();
    struct TPlacementCase
    {
        const char* name;
        QRect ownerGeometry;
    };
    // The first owner's margins of 30 above and 10 below put its centre 10 below the screen's,
    // which tells centring on the owner from centring on the screen. The second owner's centre
    // lies about 100 left of and 50 above the corner; a host of 500 by 420 would start near -350,
    // -260 from it and is moved back to the corner.
    for (const TPlacementCase& row :
         {TPlacementCase{"centred", available.adjusted(20, 30, -20, -10)},
          TPlacementCase{"kept on the screen",
                         QRect(available.topLeft() + QPoint(-300, -200), QSize(400, 300))}}) {
        SCOPED_TRACE(row.name);
        owner.setGeometry(row.ownerGeometry);
        owner.show();
        TFormAux host(&owner);
        host.HostFrame(MakeFrame());
        QPoint placed;
        bool placedByProgram = false;
        auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([&](QWidget* dialog) {
                                                         placed = dialog->pos();
                                                         // Qt sets this attribute when a widget is moved
                                                         // explicitly, so it shows that the position did not
                                                         // come from the window manager.
                                                         placedByProgram =
                                                             dialog->testAttribute(Qt::WA_Moved);
                                                     }),
                                                     TestSupport::Reject()});
        host.exec();
        EXPECT_TRUE(answer->Finished());
        EXPECT_TRUE(placedByProgram);
        // Subtracting the centre of a rectangle at the origin turns the owner's centre into the
        // host's top left corner.
        QPoint expected = owner.geometry().center() - QRect(QPoint(), host.size()).center();
        expected.setX(std::max(expected.x(), available.left()));
        expected.setY(std::max(expected.y(), available.top()));
        EXPECT_EQ(placed, expected);
    }
}
} // namespace
