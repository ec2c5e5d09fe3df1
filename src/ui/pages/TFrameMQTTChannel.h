// One row of the MQTT channel list: tag, register, format name, the allow-writing mark and the edit
// and delete pictures, which the owner binds to its handlers by the row's index. Main thread.
#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class QToolButton;

class TFrameMQTTChannel : public QFrame
{
    Q_OBJECT

public:
    TFrameMQTTChannel(QWidget* owner, const QString& tag, const QString& registerText,
                      const QString& formatText, bool allowWriting);

    /// Puts the column headings into the table's heading panel (an empty frame), each over its column
    /// of the rows: the tag column takes what the others leave.
    static void FillHeadings(QFrame* headings);

    /// The name of a channel format number; unknown numbers and texts that are no number read "Int16".
    static QString FormatName(const QString& formatText);
    void SetAllowWriting(bool allowWriting);

    QLabel* lblTag = nullptr;
    QLabel* lblRegister = nullptr;
    QLabel* lblType = nullptr;
    QLabel* checkImage = nullptr;
    QLabel* uncheckImage = nullptr;
    QToolButton* editButton = nullptr;
    QToolButton* deleteButton = nullptr;
};
