// The pop-up host: a borderless modal window into which an opener places one frame (preferences,
// password change, the editors of other screens). While a host is open the main window shows its busy
// overlay. At most one host is open at a time, reachable through FormAux. Main thread.
#pragma once

#include <functional>

#include <QtWidgets/QDialog>

class QFrame;

class TFormAux : public QDialog
{
    Q_OBJECT

public:
    /// Switches the main window's busy overlay on.
    explicit TFormAux(QWidget* owner);
    ~TFormAux() override;

    /// Places the frame in pnlScreen (which then owns it) and sizes the host to the frame.
    void HostFrame(QWidget* frame);
    /// The hosted frame, null once the host has closed.
    QWidget* HostedFrame() const;

    /// Closes the open host (FormAux) and sets FormAux to null; nothing happens when none is open.
    static void CloseAuxForm();

    /// The receiver of the busy-overlay switch (the main window installs it); tests record it.
    using BusyOverlayHandler = std::function<void(bool on)>;
    static void SetBusyOverlayHandler(BusyOverlayHandler handler);

    QFrame* pnlScreen = nullptr;

    void setVisible(bool visible) override;

protected:
    void done(int result) override;

private:
    void FormClose();

    bool m_overlayOn = false;
};

/// The host that is open, null when none is.
extern TFormAux* FormAux;
