// Test output names a text parameter by its characters. gtest takes a QString for a list of QChar and
// would print each one's raw bytes; its printer must be declared before anything of gtest's prints a
// QString, so a test file includes this header first.
#pragma once

#include <ostream>

#include <QtCore/QString>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
