// One register row of a list page: mnemonic, parameter name and the value editor its register calls
// for (option list, time, plain or address edit, masked text). The row holds no value: the page fills
// it from the value cache and attaches the change handlers afterwards. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TFrameListConfiguration;

class TFrameRegisterList : public QFrame
{
    Q_OBJECT

public:
    /// A row's fixed height.
    static constexpr int kHeight = 60;

    /// ownerPage owns the row until the page hands it to its panel.
    TFrameRegisterList(QWidget* ownerPage, bool hasOptions, int tag, bool textRegister, int valueType,
                       bool hideText, int maxLength);

    /// Makes the open option list wide enough for its longest option; called once the options are in.
    void FitOptionList();
    /// The row's index in its page.
    int Tag() const { return m_tag; }
    /// How many characters the user may type into edtValue; what the program shows there is not cut.
    int TypingLimit() const { return m_typingLimit; }
    QString registerId;
    int appliedIndex = -1;
    bool hasOptions = false;
    bool textRegister = false;
    int valueType = 0;

    /// The decimal separator of the user's locale, read anew on each call.
    static QChar GetDecimalSeparator();

    /// Connects the editors' change handlers; called by the creator once the value is in place.
    void AttachChangeHandlers();

    /// Applies the value typed into the focused field of the row as leaving it does; false when the page
    /// refused it.
    bool CommitEdit();

    // Handlers. The exits answer false when the page refused the value.
    void edtValueKeyPress(QChar& key);
    void edtValueChange();
    bool edtValueExit();
    /// A click on the value previews it on the page's faceplate when it is a number.
    void edtValueClick();
    void edtTimeKeyPress(QChar& key);
    bool edtTimeExit();
    void cbbTesteChange();
    void timerChangeIndexTimer();
    void imgPasswordClick();
    void pnlValueMouseEnter();
    void pnlValueMouseLeave();
    /// A click on a label or column panel acts on the visible editor.
    void RowClick();

    QFrame* pnlMnemonic = nullptr;
    QLabel* lblMnemonic = nullptr;
    QLabel* lblSlot = nullptr;
    QFrame* pnlKey = nullptr;
    QLabel* lblName = nullptr;
    QFrame* pnlValue = nullptr;
    QLineEdit* edtValue = nullptr;
    QFrame* pnlEditHour = nullptr;
    QLineEdit* edtTime = nullptr;
    QComboBox* cbbTeste = nullptr;
    QLabel* pnlCbb = nullptr;
    QPushButton* btnSearch = nullptr;
    QToolButton* imgPassword = nullptr;
    QTimer* timerChangeIndex = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The eye of a password row: its picture and what clicking it does, for the pointer and for readers.
    void ShowEye(const QString& picture, int textNumber);
    void PreviewIfNumber();
    void LayOutValue();
    /// The page that applies the row's edits; null when the row belongs to none.
    TFrameListConfiguration* OwnerPage() const;
    /// Puts clipboard text into edtValue as far as the typing limit leaves room.
    void PasteWithinTypingLimit(const QString& text);
    /// What of `inserted` the edit takes without passing its typing limit.
    QString FitTypingLimit(const QString& inserted) const;

    QPointer<QWidget> m_ownerPage;
    int m_tag = 0;
    int m_typingLimit = 0;
    bool m_handlersAttached = false;
};
