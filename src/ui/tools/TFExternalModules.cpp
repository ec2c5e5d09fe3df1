#include "ui/tools/TFExternalModules.h"

TFExternalModules::TFExternalModules(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFExternalModules"));
    (void)m_rack.SetSlotCount(8);
}
