// The program's look in a test: its style sheet, font and pictures, set as the program sets them at
// start, for the life of the object; Qt's own look comes back afterwards. A geometry test measures under it what a user
// sees (Qt's default font is narrower than the program's, so a cut text would pass without it). Main
// thread; needs the ui/dialogs library.
#pragma once

#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>

#include "ui/dialogs/CAppearance.h"

namespace TestSupport {
class ProgramLook
{
public:
    ProgramLook()
        : m_font(QApplication::font())
        , m_palette(QApplication::palette())
        , m_styleSheet(qApp->styleSheet())
        , m_loaded(Apply())
    {
    }
    ~ProgramLook()
    {
        CAppearance::SetProgramFolder(QString());
        qApp->setStyleSheet(m_styleSheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

    /// False when the style sheet beside the program was not found.
    bool Loaded() const { return m_loaded; }

private:
    static bool Apply()
    {
        // The test program does not lie beside the program's files.
        CAppearance::SetProgramFolder(QStringLiteral(ORVALIS_BIN_DIR));
        return CAppearance::ApplyApplicationLook(*qApp);
    }

    QFont m_font;
    QPalette m_palette;
    QString m_styleSheet;
    bool m_loaded;
};
} // namespace TestSupport
