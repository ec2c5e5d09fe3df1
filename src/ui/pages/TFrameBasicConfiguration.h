// The basic page of the configuration screen: the parameters of the description's basic screen as
// rows in two columns, option groups on the left, edits and combos on the right. The screen builds
// and refreshes the rows; the page holds them and scrolls each column on its own. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QtWidgets/QFrame>

#include "model/InterfaceScreen.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class TConfigurationPagesHost;

class TFrameBasicConfiguration : public QFrame
{
    Q_OBJECT

public:
    /// How a value reaches the value cache.
    enum class TApplyResult
    {
        Stored,    ///< within the register's limits, now in the cache
        Unchanged, ///< within the limits and already the cached value
        Refused,   ///< outside the limits (or no value): the cache keeps its value
    };

    static constexpr int kRightColumnWidth = 500;
    /// An option group keeps its designed width, so that its centred heading stands over its options.
    static constexpr int kOptionRowWidth = 420;
    static constexpr int kWheelStep = 5;

    explicit TFrameBasicConfiguration(QWidget* owner);

    void SetConfigurationScreen(TConfigurationPagesHost* screen) { configurationScreen = screen; }
    /// Applies a value a row reports to the value cache, checked against the register's limits.
    static TApplyResult ApplyValue(const QString& uniqueIdentifier, int64_t value);

    /// Puts a row panel at the bottom of a column.
    void AddLeftRow(QWidget* panel);
    void AddRightRow(QWidget* panel);
    /// Shows the option-group column only when it has rows or the other column has none: a page of
    /// edits and combos alone starts at the left edge. The rows added or hidden call it.
    void ArrangeColumns();

    void pnlLeftMouseWheel(int notches);
    void pnlRightMouseWheel(int notches);

    QScrollArea* pnlLeft = nullptr;
    QScrollArea* pnlRight = nullptr;
    /// The basic interface screen, set by the tab build.
    std::shared_ptr<InterfaceScreen> interfaceScreen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* MakeColumn(const QString& name, QVBoxLayout*& rows);
    static bool HasRows(const QVBoxLayout* rows);
    static bool IsTakenAway(const QWidget* row);
    void AlignOptionGroups();

    TConfigurationPagesHost* configurationScreen = nullptr;
    QVBoxLayout* m_leftRows = nullptr;
    QVBoxLayout* m_rightRows = nullptr;
    QHBoxLayout* m_columns = nullptr;
};
