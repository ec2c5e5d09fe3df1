// Generates version-7 device descriptions of realistic size and shape (direct registers with
// constraints, formatting and rules, virtual registers, block arrays) for benchmarks. Deterministic.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace DescriptionGenerator {
/// One description of about registerCount registers once its block arrays are expanded; index
/// makes the identification and the contents differ between files.
QByteArray GenerateDescription(int index, int registerCount);

/// Writes count files "device-NNNN.kdd" into the folder; returns how many were written.
int WriteDescriptions(const QString& folder, int count, int registerCount);
} // namespace DescriptionGenerator
