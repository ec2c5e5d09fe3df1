// The error of the register logic's text evaluation: a text that does not convert to an integer, or a
// limit keyword on a device without channels. Thrown and caught inside the logic unit only.
#pragma once

#include <stdexcept>

#include <QtCore/QString>

class CEvaluationError : public std::runtime_error
{
public:
    explicit CEvaluationError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    /// The conversion error of a text that is not an integer.
    static CEvaluationError NotAnInteger(const QString& text)
    {
        return CEvaluationError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }

    const QString& Message() const { return m_message; }

private:
    QString m_message;
};
