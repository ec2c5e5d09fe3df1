// The updater's entry: the window does the whole start and ends the process itself when it has to.

#include <exception>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include "updater/TUpdateForm.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        TUpdateForm form(QCoreApplication::arguments());
        if (!form.Ended()) {
            if (qEnvironmentVariableIsSet("KARVO_UPDATER_ANSWER")) {
                // Without a person the begin button is pressed, and the updater ends with the wizard.
                QTimer::singleShot(0, &form, [&form] {
                    form.ButtonBeginOnClick();
                    if (!form.Ended()) {
                        form.close();
                    }
                });
            }
            app.exec();
        }
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("KARVO Updater"), QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
