#pragma once
// "Laboratoire virtuel": what an operator does by hand in a real lab, for the virtual one —
// which patient is seated, which ear and temperature the irrigator is in, the patient's head
// position, the chair's motion. The workstation docks it while a simulated source is active.

#include <QDockWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QSpinBox;

#include <functional>

namespace zel::ui {
class Automation;
}

namespace zel::stimulation {

class VirtualLabDock : public QDockWidget {
    Q_OBJECT
public:
    explicit VirtualLabDock(QWidget* parent = nullptr);

    // Seats the patient of that file; false (and the reason shown) when it cannot be read.
    bool SeatPatientFile(const std::string& path);
    // The positions offered: [POSITION] list of zelposition.cfg in the configuration directory.
    void LoadPositions();

    // The bundled virtual patients by name (the item's data is the file), or a path typed.
    QComboBox* PatientChoice() const { return m_patient; }
    // Opens a file dialog on the virtual patients; seats the one chosen.
    void BrowsePatient();
    QLabel* PatientName() const { return m_patientName; }
    QComboBox* HeadPosition() const { return m_position; }
    QButtonGroup* Ear() const { return m_ear; }
    QSpinBox* Temperature() const { return m_temperature; }
    QComboBox* ChairKind() const { return m_chairKind; }
    QDoubleSpinBox* ChairAngle() const { return m_chairAngle; }
    QDoubleSpinBox* ChairAmplitude() const { return m_chairAmplitude; }
    QDoubleSpinBox* ChairPeriod() const { return m_chairPeriod; }
    QDoubleSpinBox* ChairVelocity() const { return m_chairVelocity; }

public slots:
    void ApplyIrrigator();
    void ApplyPosition();
    void ApplyChair();

private:
    void SeatChosenPatient();
    QComboBox* m_patient = nullptr;
    QLabel* m_patientName = nullptr;
    QComboBox* m_position = nullptr;
    QButtonGroup* m_ear = nullptr;
    QSpinBox* m_temperature = nullptr;
    QComboBox* m_chairKind = nullptr;
    QDoubleSpinBox* m_chairAngle = nullptr;
    QDoubleSpinBox* m_chairAmplitude = nullptr;
    QDoubleSpinBox* m_chairPeriod = nullptr;
    QDoubleSpinBox* m_chairVelocity = nullptr;
};

// True when board 0 renders the virtual camera ([GRABBER] board0, default "simulated").
bool SimulatedSourceConfigured();

// The virtual patient files shipped with the VIRTUAL plug-in: (name, path), by name.
std::vector<std::pair<std::string, std::string>> BundledVirtualPatients();

// Once the event loop runs, docks the panel in the main window (a QMainWindow) when a simulated
// source is configured, and puts its show/hide item in windowMenu (the "Fe&nêtre" menu), so
// that a closed panel comes back. Both are asked then, so it may be called before they exist.
void InstallVirtualLabDock(std::function<QWidget*()> mainWindow,
                           std::function<QMenu*()> windowMenu = {});

// The automation's verbs for the panel, as an operator seats a patient and turns the head:
//   virtual-patient FILE    seats the patient of that file (fails when it is refused)
//   head-position NAME      the patient's head position
void AddVirtualLabVerbs(zel::ui::Automation& automation);

}  // namespace zel::stimulation
