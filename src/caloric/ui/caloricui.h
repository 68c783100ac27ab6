#pragma once
// The caloric examination in the workstation: its hooks with the loudspeaker and the manual
// count, the parameter dialog DLGCALORICPARAM and the manual count dialog DLGMANUALCOUNT.

#include "caloric/analysis.h"
#include "caloric/hooks.h"
#include "examination/ui/examinationentry.h"
#include "ui/dialog.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <cstdint>

namespace zel::printing {
struct PrintServices;
}

namespace zel::caloric::ui {

// Controls of DLGCALORICPARAM.
inline constexpr int kIdRightWarm = 1026;
inline constexpr int kIdLeftWarm = 1035;
inline constexpr int kIdRightCold = 1045;
inline constexpr int kIdLeftCold = 1033;
inline constexpr int kIdWater = 1028;
inline constexpr int kIdAir = 1029;
inline constexpr int kIdGas = 1027;
inline constexpr int kIdTemperatureText = 1047;
inline constexpr int kIdTemperatureBar = 1000;
inline constexpr int kIdColdButton = 1041;
inline constexpr int kIdWarmButton = 1042;
inline constexpr int kIdSequenceCombo = 1038;
inline constexpr int kIdSequenceSteps = 1039;
// DLGMANUALCOUNT's edit.
inline constexpr int kIdManualCount = 1001;

// "Paramétrage de l'épreuve calorique" on one caloric test; "Abandonner" puts its block back.
class CaloricParamDialog : public zel::ui::Dialog {
public:
    explicit CaloricParamDialog(examination::CaloricTest& test, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    void SetTemperature(int degrees);
    void ListSteps();

    examination::CaloricTest& m_test;
    examination::CaloricBlock m_saved;
};

// "Comptage manuel des nystgmus": the number typed, -1 when it is not one.
class ManualCountDialog : public zel::ui::Dialog {
public:
    explicit ManualCountDialog(QWidget* owner = nullptr);
    std::int32_t Count() const { return m_count; }

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    std::int32_t m_count = -1;
};
std::int32_t AskManualCount(QWidget* owner);

// The four irrigations of an opened day in their result slot, with their windows.
struct CaloricResultSet : examination::Analysis {
    ~CaloricResultSet() override;  // its windows go with it
    CaloricAnalysis caloric;
    std::string label;  // "<slot> " and the description of the first irrigation
    QPointer<QMdiSubWindow> report, butterfly;
};

// The caloric examination's part of the workstation.
class CaloricUi : public examination::ui::ExaminationUi {
public:
    // prompts: the sequence prompts' player (not owned; may be null).
    // printing: the workstation's print services for the results dialog (not owned; may be null).
    explicit CaloricUi(platform::AudioPlayer* prompts,
                       const printing::PrintServices* printing = nullptr);
    const examination::ExaminationHooks& Hooks() const override { return m_hooks; }
    void ParameterDialog(examination::TestDescriptor& d, QWidget* owner) override;
    std::unique_ptr<examination::Analysis> CreateAnalysis() const override {
        return std::make_unique<CaloricResultSet>();
    }
    // The analysis of the opened irrigations (detection included), its windows and its item in
    // "Ca&lorique".
    void OpenAnalysis(examination::Analysis& analysis) override;
    // DLGRESCALORIC on the slot's analysis.
    void ResultDialog(examination::Analysis& analysis, QWidget* owner) override;
    // The virtual lab's irrigator follows the test about to be recorded.
    CaloricHooks& CaloricRecordingHooks() { return m_hooks; }

private:
    CaloricHooks m_hooks;
    const printing::PrintServices* m_printing;
};

// The zone lists written to the signal of interest's zone files, the windows and the menu item
// gone, the slot emptied (the result set with it).
void CloseCaloricAnalysis(int slot);

}  // namespace zel::caloric::ui
