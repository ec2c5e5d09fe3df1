// The search filter over the tiles of the scan pages: a short delay after typing, then each tile
// shown or hidden by its texts.
#include <QtCore/QLocale>
#include <QtCore/QTimer>

#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/scan/TScanHost.h"

void TFrameDeviceScanScreen::edtSearchChange()
{
    if (mainForm) {
        mainForm->SetClearFilterVisible(!mainForm->SearchText().isEmpty());
    }
    timerFilter->stop();
    timerFilter->start();
}

void TFrameDeviceScanScreen::edtSearchChange(const QString& text)
{
    (void)text; // the filter reads the search box itself when it runs
    edtSearchChange();
}

void TFrameDeviceScanScreen::timerFilterTimer()
{
    timerFilter->stop();
    RelayoutTiles();
}

bool TFrameDeviceScanScreen::PassesFilter(const QString& searchText, const QString& tileText)
{
    if (searchText.isEmpty()) {
        return true;
    }
    QString filter = QLocale().toUpper(searchText);
    filter.remove(QLatin1Char(' '));
    QString text = QLocale().toUpper(tileText);
    text.remove(QLatin1Char(' '));
    // An empty filter (a text of blanks only) occurs in no tile text, as an empty tile text holds none.
    return !filter.isEmpty() && text.contains(filter);
}

void TFrameDeviceScanScreen::ApplySearchFilter(int medium, int tilePosition)
{
    const std::vector<TFrameDeviceImage*>& tiles = m_pages[medium].tiles;
    if (tilePosition < 0 || tilePosition >= static_cast<int>(tiles.size())) {
        return;
    }
    TFrameDeviceImage* tile = tiles[static_cast<size_t>(tilePosition)];
    const QString search = mainForm ? mainForm->SearchText() : QString();
    QString tileText = tile->Title();
    if (medium == kTcp || medium == kRs485) {
        tileText += QLatin1Char(' ') + tile->BottomText() + QLatin1Char(' ') + tile->groupName +
                    QLatin1Char(' ') + tile->ButtonText();
    }
    tile->setVisible(PassesFilter(search, tileText));
}
