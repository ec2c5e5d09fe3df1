// What the program sets up once its application object exists and before its main window is made:
// names, look, the register lookup, the description readers and their log. Shared by the program
// and its start-up benchmark. Main thread.
#pragma once

class QApplication;

namespace ApplicationSetup {
void SetUp(QApplication& application);
} // namespace ApplicationSetup
