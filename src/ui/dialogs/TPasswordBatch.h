// The password prompt of the batch send: asks for the password of one device whose password differs
// from the batch's. Closes with 1 only when the typed password is the expected one; 2 (Cancel, close
// box) stops the batch; 11 (Skip) passes over the device. Main thread.
#pragma once

#include <QtWidgets/QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordBatch : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kResultApply = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kResultSkip = 11;

    TPasswordBatch(QWidget* owner, const QString& expectedPassword);

    bool Skipped() const { return m_skipped; }

    void reject() override;

protected:
    void done(int result) override;

private:
    void AdvSmoothButton1Click();
    /// Whether the entry may close the prompt with Apply; shows why not when it is empty.
    bool FormClose();

    QLabel* LabelText = nullptr;
    QLabel* LabelEdit = nullptr;
    QFrame* AdvSmoothPanel4 = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* lblMessage = nullptr;
    QPushButton* ButtonNegative = nullptr;
    QPushButton* ButtonPositive = nullptr;
    QPushButton* AdvSmoothButton1 = nullptr;

    QString m_expectedPassword;
    bool m_skipped = false;
};
