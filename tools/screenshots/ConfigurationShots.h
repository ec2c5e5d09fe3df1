// The main window on the configuration screen of a shipped sample model, opened as a person opens it.
#pragma once

#include <QtCore/QString>

class QWidget;

/// The model chosen on the model selection and opened offline, shown on the given page of its
/// configuration screen; a rack model is asked whether it has modules (answered no).
QWidget* OfflineConfigurationWindow(const QString& productName, int page);
/// Releases what OfflineConfigurationWindow set up; runs after the shot.
void ForgetOfflineConfiguration();
