#include "stimulation/ui/virtuallabdock.h"

#include "core/config.h"
#include "core/resources.h"
#include "sim/control.h"
#include "sim/lab.h"
#include "sim/patient.h"
#include "ui/automation.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace zel::stimulation {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QDoubleSpinBox* Spin(double lo, double hi, double value, const char* suffix) {
    auto* s = new QDoubleSpinBox;
    s->setRange(lo, hi);
    s->setDecimals(1);
    s->setValue(value);
    s->setSuffix(QString::fromUtf8(suffix));
    return s;
}

}  // namespace

VirtualLabDock::VirtualLabDock(QWidget* parent)
    : QDockWidget(QString::fromUtf8("Laboratoire virtuel"), parent) {
    setObjectName("VirtualLab");
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);

    auto* patient = new QGroupBox("Patient");
    auto* pl = new QVBoxLayout(patient);
    auto* row = new QHBoxLayout;
    m_patient = new QComboBox;
    m_patient->setEditable(true);
    m_patient->setInsertPolicy(QComboBox::NoInsert);
    m_patient->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_patient->setMinimumContentsLength(16);
    for (const auto& [name, path] : BundledVirtualPatients()) m_patient->addItem(Q(name), Q(path));
    m_patient->setCurrentIndex(-1);
    m_patient->lineEdit()->setPlaceholderText(QString::fromUtf8("Patient virtuel…"));
    auto* browse = new QPushButton(QString::fromUtf8("Parcourir…"));
    auto* seat = new QPushButton("Installer");
    row->addWidget(m_patient, 1);
    row->addWidget(browse);
    row->addWidget(seat);
    pl->addLayout(row);
    m_patientName = new QLabel;
    pl->addWidget(m_patientName);
    m_position = new QComboBox;
    m_position->setEditable(true);
    auto* pf = new QFormLayout;
    pf->addRow(QString::fromUtf8("Position de la tête"), m_position);
    pl->addLayout(pf);
    v->addWidget(patient);

    auto* irrigator = new QGroupBox("Irrigateur");
    auto* il = new QHBoxLayout(irrigator);
    m_ear = new QButtonGroup(this);
    auto* right = new QRadioButton("Oreille droite");
    auto* left = new QRadioButton("Oreille gauche");
    right->setChecked(true);
    m_ear->addButton(right, 0);
    m_ear->addButton(left, 1);
    m_temperature = new QSpinBox;
    m_temperature->setRange(6, 51);
    m_temperature->setValue(44);
    m_temperature->setSuffix(QString::fromUtf8(" °C"));
    il->addWidget(right);
    il->addWidget(left);
    il->addWidget(m_temperature);
    v->addWidget(irrigator);

    auto* chair = new QGroupBox("Fauteuil");
    auto* cf = new QFormLayout(chair);
    m_chairKind = new QComboBox;
    m_chairKind->addItems({"Immobile", "Pendulaire", "Rotation"});
    m_chairAngle = Spin(-180.0, 180.0, 0.0, " °");
    m_chairAmplitude = Spin(0.0, 180.0, 60.0, " °");
    m_chairPeriod = Spin(0.5, 120.0, 10.0, " s");
    m_chairVelocity = Spin(-400.0, 400.0, 60.0, " °/s");
    auto* apply = new QPushButton("Appliquer");
    cf->addRow("Mouvement", m_chairKind);
    cf->addRow("Angle", m_chairAngle);
    cf->addRow("Amplitude", m_chairAmplitude);
    cf->addRow(QString::fromUtf8("Période"), m_chairPeriod);
    cf->addRow("Vitesse", m_chairVelocity);
    cf->addRow(apply);
    v->addWidget(chair);
    v->addStretch(1);
    setWidget(body);

    connect(seat, &QPushButton::clicked, this, &VirtualLabDock::SeatChosenPatient);
    connect(browse, &QPushButton::clicked, this, &VirtualLabDock::BrowsePatient);
    connect(m_patient, &QComboBox::activated, this, [this](int) { SeatChosenPatient(); });
    connect(m_ear, &QButtonGroup::idClicked, this, [this](int) { ApplyIrrigator(); });
    connect(m_temperature, &QSpinBox::valueChanged, this, [this](int) { ApplyIrrigator(); });
    connect(m_position, &QComboBox::currentTextChanged, this,
            [this](const QString&) { ApplyPosition(); });
    connect(apply, &QPushButton::clicked, this, &VirtualLabDock::ApplyChair);
    LoadPositions();
    ApplyIrrigator();
}

bool VirtualLabDock::SeatPatientFile(const std::string& path) {
    std::string error;
    auto p = sim::LoadPatientFile(path, &error);
    if (!p) {
        m_patientName->setText(Q(error));
        return false;
    }
    sim::SeatPatient(*p);
    m_patientName->setText(Q(p->name));
    return true;
}

void VirtualLabDock::SeatChosenPatient() {
    // A name of the list seats its file; any other text is taken as a path.
    const int i = m_patient->findText(m_patient->currentText());
    const QString path = i >= 0 ? m_patient->itemData(i).toString() : m_patient->currentText();
    SeatPatientFile(path.toStdString());
}

void VirtualLabDock::BrowsePatient() {
    const auto bundled = BundledVirtualPatients();
    const QString dir = bundled.empty() ? QString() : QFileInfo(Q(bundled.front().second)).path();
    QFileDialog fd(this, "Patient virtuel", dir, "Patient virtuel (*.cfg)");
    fd.setObjectName("VirtualPatientDialog");
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setFileMode(QFileDialog::ExistingFile);
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return;
    const QString path = fd.selectedFiles().first();
    if (!SeatPatientFile(path.toStdString())) return;
    if (m_patient->findData(path) < 0) m_patient->addItem(m_patientName->text(), path);
    m_patient->setCurrentIndex(m_patient->findData(path));
}

void VirtualLabDock::LoadPositions() {
    const std::string list =
        core::ReadStringKey("POSITION", "list", "", 4000, core::ConfigPath("zelposition.cfg"));
    m_position->clear();
    for (const QString& name : Q(list).split(',', Qt::SkipEmptyParts))
        m_position->addItem(name.trimmed());
}

void VirtualLabDock::ApplyIrrigator() {
    sim::Control().SetIrrigator(m_ear->checkedId() == 1 ? sim::Ear::Left : sim::Ear::Right,
                                static_cast<float>(m_temperature->value()));
}

void VirtualLabDock::ApplyPosition() {
    sim::Control().SetHeadPosition(m_position->currentText().toStdString());
}

void VirtualLabDock::ApplyChair() {
    sim::ChairMotion c;
    c.kind = m_chairKind->currentIndex() == 1   ? sim::ChairMotion::Sine
             : m_chairKind->currentIndex() == 2 ? sim::ChairMotion::Rotation
                                                : sim::ChairMotion::Still;
    c.start = sim::Lab().Now();
    c.angle = static_cast<float>(m_chairAngle->value());
    c.amplitude = static_cast<float>(m_chairAmplitude->value());
    c.period = static_cast<float>(m_chairPeriod->value());
    c.velocity = static_cast<float>(m_chairVelocity->value());
    sim::Control().SetChair(c);
}

bool SimulatedSourceConfigured() {
    return core::EqualsNoCase(core::ReadStringKey("GRABBER", "board0", "simulated", 255,
                                                  core::ConfigPath(core::kMainConfigFile)),
                              "simulated");
}

std::vector<std::pair<std::string, std::string>> BundledVirtualPatients() {
    // The installed copy sits with the other resources; a development build also reads the
    // plug-in's own folder in the source tree.
    QStringList roots;
    for (const std::string& root : core::ResourceRoots())
        roots << QString::fromStdString(root + "/plugins/virtual/patients");
#ifdef ZEL_VIRTUAL_PATIENT_DIR
    roots << QStringLiteral(ZEL_VIRTUAL_PATIENT_DIR);
#endif
    std::vector<std::pair<std::string, std::string>> out;
    for (const QString& root : roots) {
        const QFileInfoList files = QDir(root).entryInfoList({"*.cfg"}, QDir::Files, QDir::Name);
        for (const QFileInfo& f : files) {
            auto p = sim::LoadPatientFile(f.absoluteFilePath().toStdString(), nullptr);
            if (p) out.emplace_back(p->name, f.absoluteFilePath().toStdString());
        }
        if (!out.empty()) break;
    }
    std::sort(out.begin(), out.end());
    return out;
}

void InstallVirtualLabDock(std::function<QWidget*()> mainWindow,
                           std::function<QMenu*()> windowMenu) {
    QTimer::singleShot(0, [mainWindow = std::move(mainWindow), windowMenu = std::move(windowMenu)] {
        auto* window = qobject_cast<QMainWindow*>(mainWindow ? mainWindow() : nullptr);
        if (!window || !SimulatedSourceConfigured() || window->findChild<VirtualLabDock*>()) return;
        auto* dock = new VirtualLabDock(window);
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
        if (QMenu* menu = windowMenu ? windowMenu() : nullptr) {
            menu->addSeparator();
            QAction* toggle = dock->toggleViewAction();
            toggle->setObjectName("VirtualLabToggle");
            menu->addAction(toggle);
        }
    });
}

void AddVirtualLabVerbs(zel::ui::Automation& automation) {
    auto dock = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = w->findChild<VirtualLabDock*>()) return d;
        return static_cast<VirtualLabDock*>(nullptr);
    };
    automation.AddVerb("virtual-patient", [dock](const QStringList& args, std::string* error) {
        VirtualLabDock* d = dock();
        if (!d) return false;  // docked once the event loop runs
        if (args.isEmpty() || !d->SeatPatientFile(args.join(' ').toStdString())) {
            *error = "virtual-patient: " + d->PatientName()->text().toStdString();
            return false;
        }
        return true;
    });
    automation.AddVerb("head-position", [dock](const QStringList& args, std::string* error) {
        VirtualLabDock* d = dock();
        if (!d) return false;
        if (args.isEmpty()) {
            *error = "head-position needs a name";
            return false;
        }
        d->HeadPosition()->setCurrentText(args.join(' '));
        d->ApplyPosition();
        return true;
    });
}

}  // namespace zel::stimulation
