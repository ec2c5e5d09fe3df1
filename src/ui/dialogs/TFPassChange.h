// The password change frame: asks for the device's current password (unless the caller knows it), a
// new password and its confirmation, checks the new one against the password rules and writes it to
// the device. Hosted in the pop-up host; reports through PasswordAccepted whether the device now has
// the new password. Main thread; the write blocks it behind the main window's busy overlay.
#pragma once

#include <QtWidgets/QWidget>

#include "model/Device.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormMain;

class TFPassChange : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTextWriteFailed = 2028;

    TFPassChange(QWidget* owner, bool currentKnown, const QString& knownPassword,
                 const QString& devicePassword, const Device& device);

    /// Keeps the main window the frame reports to.
    void SetOwnerScreen(TFormMain* main);

    /// The error shown under the entries; empty when none.
    QString ErrorText() const;

signals:
    /// Emitted before the host closes: true after a new password was written to the device, false
    /// after Cancel. The main window keeps it as its password-accepted flag.
    void PasswordAccepted(bool accepted);

private:
    void btnApplyClick();
    void btnCancelClick();
    void ShowError(int textNumber);
    void Finish(bool accepted);

    QFrame* pnlTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* memoInfo = nullptr;
    QLabel* lblCurrentPassword = nullptr;
    QFrame* pnlDevicePassword = nullptr;
    QLineEdit* edtDevicePassword = nullptr;
    QLabel* lblNewPassword = nullptr;
    QFrame* pnlPassword1 = nullptr;
    QLineEdit* edtPassword1 = nullptr;
    QLabel* lblNewPasswordConfirm = nullptr;
    QFrame* pnlPassword2 = nullptr;
    QLineEdit* edtPassword2 = nullptr;
    QLabel* memoError = nullptr;
    QLabel* memoTips = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

    QString m_devicePassword;
    QString m_knownPassword;
    Device m_device;
    bool m_currentKnown = false;
    TFormMain* m_main = nullptr;
};
