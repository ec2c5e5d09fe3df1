// The model-conversion frame: the current hardware variant, the models the open configuration can be
// converted to (the variants, or through the family selector the conversion entries) with their
// descriptions, Apply and Cancel. Placed in the pop-up host by the configuration screen; the entry
// lists belong to the interface description. Main thread.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include "model/PAInformation.h"
#include "model/SharedList.h"
#include "session/CModelConversion.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TFormMain;

class TFrameChangeModel : public QFrame
{
    Q_OBJECT

public:
    TFrameChangeModel(QWidget* owner, SharedList<PAInformation> hardwareVariants,
                      SharedList<PAInformation> modelConversions);

    /// Where the chosen entry is left for the rebuild and through which the host closes.
    void SetMainForm(TFormMain* form);
    void TranslateCaptions();
    void ShowModelLists();
    /// Offers only the newest loaded firmware of the current product, in the current variant, chosen.
    /// False (nothing changed) when no newer description is loaded.
    bool ShowNewestFirmware();

    void lsbCurrentModelItemClick(int index);
    void lsbNewModelItemClick(int index);
    void cbSelectFamilyClick();
    void btnApplyClick();
    void btnCancelClick();

    /// The folder of the conversion tables; empty: the shipped ones beside the program.
    static void SetConversionFolder(const QString& folder);

    QFrame* pnlTitle = nullptr;
    QFrame* pnlCurrentModel = nullptr;
    QListWidget* lsbCurrentModel = nullptr;
    QFrame* pnlSelectFamily = nullptr;
    QComboBox* cbSelectFamily = nullptr;
    QFrame* pnlNewModel = nullptr;
    QListWidget* lsbNewModel = nullptr;
    QFrame* pnlCurrentModelDescription = nullptr;
    QLabel* lblCurrentModelDescription = nullptr;
    QFrame* pnlNewModelDescription = nullptr;
    QLabel* lblNewModelDescription = nullptr;
    QFrame* pnlBottom = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

    QStringList ShownCodes() const { return shownCodes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* Panel(QWidget* parent, const QString& name);
    QListWidget* List(QWidget* parent, const QString& name);
    /// The current-model box as high as its (wrapped) rows.
    void FitCurrentModelToRows();
    bool IsCurrentVariant(const PAInformation& entry) const;
    void FillFamilies();
    void FillList(QListWidget* list, const QStringList& texts, const QStringList& descriptions,
                  QLabel* description);
    void ShowMessage(const QString& text);
    void CloseHost();

    SharedList<PAInformation> hardwareVariants;
    SharedList<PAInformation> modelConversions;
    QPointer<TFormMain> mainForm;
    QStringList shownCodes;
    QStringList currentTexts;
    QStringList currentDescriptions;
    QStringList newTexts;
    QStringList newDescriptions;
    QList<std::shared_ptr<PAInformation>> newEntries; ///< the entry of each new text
    QList<QLabel*> captions;
    QLabel* lblTitle = nullptr;
    bool newestFirmwareOnly = false;
    CModelConversion::TChoice newestFirmwareChoice;
};
