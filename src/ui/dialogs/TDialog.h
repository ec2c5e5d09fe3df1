// The generic modal dialog: a message, up to two buttons and an optional masked input field. It can
// also wait until a USB serial device has been unplugged and plugged in again. Main thread; created
// per use and kept by its owner.
#pragma once

#include <functional>

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QFrame;

class TDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kResultPositive = 1;
    static constexpr int kResultNegative = 2;

    /// Button modes: 0 yes/no without input, 1 apply/cancel, 2 no buttons, 3 apply alone.
    TDialog(QWidget* owner, bool hidePositive, int buttonMode, int editMode);
    ~TDialog() override;

    void SetTextIds(int captionId, int messageId, int editLabelId);
    /// Literal texts, each turned into the current language when the translation tables know it.
    void SetTexts(const QString& caption, const QString& message, const QString& editLabel);
    /// The lines are shown as given, untranslated.
    void SetTextLines(const QString& caption, const QStringList& lines, const QString& editLabel);
    void SetInputText(const QString& text);
    QString GetInputText() const;
    /// The input is masked (it asks for passwords) unless a caller asks for a value the user reads.
    void SetInputShown(bool shown);
    bool IsInputShown() const;

    /// Counts the serial ports present; tests replace it to simulate plugging. An empty counter
    /// restores the system's port list.
    using PortCounter = std::function<int()>;
    static void SetPortCounter(PortCounter counter);
    static int CountSerialPorts();

    /// Enabled by the caller before exec() to close the dialog with 1 once a USB serial device has
    /// been unplugged and plugged in again.
    QTimer* timerUSB = nullptr;

    void reject() override;

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void timerUSBTimer();
    void FitMessage();

    QPlainTextEdit* LabelText = nullptr;
    QLabel* LabelEdit = nullptr;
    QFrame* pnlAuxedt = nullptr;
    QLineEdit* EditInput = nullptr;
    QPushButton* ButtonPositive = nullptr;
    QPushButton* ButtonNegative = nullptr;

    int portCount = 0;
    bool portRemoved = false;
};
