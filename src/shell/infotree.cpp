#include "shell/infotree.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/layout.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"
#include "stimulation/device.h"
#include "ui/childwindow.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <cstdio>
#include <sstream>

namespace zel::shell {
namespace {

constexpr int kPinnedRole = Qt::UserRole + 1;

// The window's own close button hides it; the visibility flag must say so too, or the next
// "Ouvrir/Fermer" would hide it again instead of showing it.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QObject* parent, std::function<void()> onClose)
        : QObject(parent), m_onClose(std::move(onClose)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) m_onClose();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClose;
};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string Format1Kb(double bytes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f Kb", bytes / 1024.0);
    return buf;
}

// Bytes of memory still available, from /proc/meminfo (0 when unknown).
double AvailableBytes() {
    auto text = platform::ReadWholeFile("/proc/meminfo");
    if (!text) return 0;
    std::istringstream in(*text);
    std::string key;
    double kb = 0;
    while (in >> key >> kb) {
        if (key == "MemAvailable:") return kb * 1024.0;
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

struct VersionStrings {
    std::string product, description, version;
};

// A plug-in's versioninfo text: "Key=value" lines (ProductName, FileDescription, FileVersion),
// or a name followed by its version number.
VersionStrings ParseVersionText(const std::string& text) {
    VersionStrings v;
    if (text.find('=') != std::string::npos) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string k = line.substr(0, eq), val = line.substr(eq + 1);
            if (core::EqualsNoCase(k, "ProductName"))
                v.product = val;
            else if (core::EqualsNoCase(k, "FileDescription"))
                v.description = val;
            else if (core::EqualsNoCase(k, "FileVersion"))
                v.version = val;
        }
        return v;
    }
    auto sp = text.find_last_of(' ');
    if (sp != std::string::npos && sp + 1 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[sp + 1]))) {
        v.product = text.substr(0, sp);
        v.version = text.substr(sp + 1);
    } else {
        v.product = text;
    }
    return v;
}

}  // namespace

InfoTree::InfoTree(int capacity, ui::ClientArea* parent, const std::string& caption)
    : m_capacity(capacity),
      m_items(capacity, nullptr),
      m_ids(capacity, 0),
      m_parents(capacity, 0),
      m_depths(capacity, 0) {
    m_tree = new QTreeWidget;
    m_tree->setObjectName("InfoTreeView");
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setColumnCount(1);
    ui::ChildWindowSpec desc;
    desc.className = "InfoTree";
    desc.title = caption;
    QSize client = parent->viewport()->size();
    core::Rect r = core::DockRect(core::DockSide::Bottom, client.width(), client.height());
    desc.x = r.x;
    desc.y = r.y;
    desc.width = r.width;
    desc.height = r.height;
    m_window = parent->CreateChild(desc, m_tree);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->installEventFilter(new CloseWatcher(m_window, [this] { m_visible = false; }));
    parent->setActiveSubWindow(m_window);
    // The root stands for the tree's own root.
    m_items[0] = m_tree->invisibleRootItem();
    m_ids[0] = kNodeRoot;
    m_depths[0] = -1;
}

InfoTree::~InfoTree() = default;

std::string InfoTree::ItemText(const std::string& label, const std::string& value) {
    return "<" + label + ">  " + value;
}

int InfoTree::FindNode(int nodeId) const {
    if (nodeId == 0) return -1;
    for (int i = 0; i < m_capacity; ++i)
        if (m_ids[i] == nodeId) return i;
    return -1;
}

int InfoTree::Depth(int nodeId) const {
    int s = FindNode(nodeId);
    return s < 0 ? -2 : m_depths[s];
}

int InfoTree::UsedSlots() const {
    int n = 0;
    for (int i = 0; i < m_capacity; ++i) n += m_ids[i] != 0;
    return n;
}

QTreeWidgetItem* InfoTree::ParentItem(int nodeId) const {
    int s = FindNode(nodeId);
    return s < 0 ? nullptr : m_items[s];
}

void InfoTree::InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* item) {
    int i = 0;
    const int n = parent->childCount();
    while (i < n && parent->child(i)->data(0, kPinnedRole).toBool()) ++i;
    while (i < n &&
           QString::compare(parent->child(i)->text(0), item->text(0), Qt::CaseInsensitive) <= 0)
        ++i;
    parent->insertChild(i, item);
}

bool InfoTree::AddNode(const std::string& text, int nodeId, int parentId) {
    int ps = FindNode(parentId);
    if (ps < 0) {
        core::ReportError(core::kError, 47, "SYS.TEE.ADR.000");
        return false;
    }
    int slot = -1;
    for (int i = 1; i < m_capacity; ++i)
        if (m_ids[i] == 0) {
            slot = i;
            break;
        }
    if (slot < 0) {
        core::ReportError(core::kError, 47, "SYS.TEE.ADR.002");
        return false;
    }
    if (m_parents[slot] != 0) {
        core::ReportError(core::kError, 47, "SYS.TEE.ADR.001");
        return false;
    }
    auto* item = new QTreeWidgetItem(QStringList(Q(text)));
    item->setData(0, Qt::UserRole, nodeId);
    InsertSorted(m_items[ps], item);
    m_items[slot] = item;
    m_ids[slot] = nodeId;
    m_parents[slot] = parentId;
    m_depths[slot] = m_depths[ps] + 1;
    if (m_depths[slot] == 0) item->setExpanded(true);
    return true;
}

bool InfoTree::AddItem(const std::string& label, const std::string& value, int parentId) {
    QTreeWidgetItem* parent = ParentItem(parentId);
    if (!parent) {
        core::ReportError(core::kError, 99, "SYS.TEE.ADI.000");
        return false;
    }
    InsertSorted(parent, new QTreeWidgetItem(QStringList(Q(ItemText(label, value)))));
    return true;
}

bool InfoTree::AddTopItem(const std::string& label, const std::string& value, int nodeId) {
    int s = FindNode(nodeId);
    if (s < 0) {
        core::ReportError(core::kError, 99, "SYS.TEE.ADD.000");
        return false;
    }
    if (s == 0) {
        core::ReportError(core::kError, 99, "SYS.TEE.ADD.001");
        return false;
    }
    QTreeWidgetItem* parent = ParentItem(m_parents[s]);
    auto* item = new QTreeWidgetItem(QStringList(Q(ItemText(label, value))));
    item->setData(0, kPinnedRole, true);
    parent->insertChild(0, item);
    return true;
}

void InfoTree::RemoveNode(int nodeId) {
    int s = FindNode(nodeId);
    if (s <= 0) return;
    // Frees the slots of the node and of every node below it.
    std::vector<int> pending{nodeId};
    while (!pending.empty()) {
        int id = pending.back();
        pending.pop_back();
        for (int i = 1; i < m_capacity; ++i) {
            if (m_ids[i] == 0) continue;
            if (m_parents[i] == id) pending.push_back(m_ids[i]);
        }
        int slot = FindNode(id);
        if (slot > 0) {
            m_ids[slot] = 0;
            m_parents[slot] = 0;
            m_depths[slot] = 0;
            if (id != nodeId) m_items[slot] = nullptr;
        }
    }
    delete m_items[s];  // its child lines go with it
    m_items[s] = nullptr;
}

void InfoTree::AddTypeNodes() {
    AddNode("Calorique", kNodeCaloric, kNodeTests);
    AddNode("Spontané", kNodeSpontaneous, kNodeTests);
    AddNode("Optocinétique", kNodeOptokinetic, kNodeTests);
    AddNode("Pendulaire", kNodePendular, kNodeTests);
    AddNode("Saccade", kNodeSaccade, kNodeTests);
    AddNode("Poursuite", kNodePursuit, kNodeTests);
}

void InfoTree::FillInitialTree(const std::string& dbDirectory, const std::string& dbName) {
    AddNode("Patient", kNodePatient, kNodeRoot);
    AddItem("", "Pas de patient défini", kNodePatient);
    AddNode("System", kNodeSystem, kNodeRoot);
    AddNode("Base de données", kNodeDatabase, kNodeRoot);
    AddItem("Chemin", dbDirectory, kNodeDatabase);
    AddItem("Nom", dbName, kNodeDatabase);
    AddTopItem("Version", kVersionText, kNodeDatabase);
    AddNode("Tests Enregistrés", kNodeTests, kNodeRoot);
    AddTypeNodes();
    RefreshSystem();
}

void InfoTree::ShowDatabase(const std::string& dbDirectory, const std::string& dbName) {
    RemoveNode(kNodeDatabase);
    AddNode("Database", kNodeDatabase, kNodeRoot);
    AddItem("Path", dbDirectory, kNodeDatabase);
    AddItem("Name", dbName, kNodeDatabase);
}

void InfoTree::ShowPatient(const PatientSummary& p) {
    RemoveNode(kNodePatient);
    AddNode("Patient", kNodePatient, kNodeRoot);
    AddItem("Nom", p.nom, kNodePatient);
    AddItem("Prénom", p.prenom, kNodePatient);
    AddItem("Sexe", p.sexe, kNodePatient);
    AddItem("Date de naissance", p.dateNaissance, kNodePatient);
    AddNode("Patient", kNodePatientRecord, kNodePatient);
    AddItem("Nom Unique", p.nomUnique, kNodePatientRecord);
    AddItem("Date de Création", p.dateCreation, kNodePatientRecord);
    for (RecordedType t : {RecordedType::Caloric, RecordedType::Pendular, RecordedType::Spontaneous,
                           RecordedType::Saccade})
        ListTestsOfType(t);
}

void InfoTree::ListTestsOfType(RecordedType type) {
    int node = 0, base = 0;
    const char* text = "";
    switch (type) {
        case RecordedType::Caloric:
            node = kNodeCaloric, base = 100, text = "Calorique";
            break;
        case RecordedType::Pendular:
            node = kNodePendular, base = 200, text = "Pendulaire";
            break;
        case RecordedType::Spontaneous:
            node = kNodeSpontaneous, base = 300, text = "Spontané";
            break;
        case RecordedType::Saccade:
            node = kNodeSaccade, base = 400, text = "Saccade";
            break;
    }
    RemoveNode(node);
    AddNode(text, node, kNodeTests);
    if (!m_lister) return;
    std::vector<RecordedTest> tests = m_lister(type);
    for (std::size_t k = 0; k < tests.size(); ++k) {
        const int id = base + static_cast<int>(k);
        if (!AddNode(tests[k].text, id, node)) break;
        for (const auto& [label, value] : tests[k].items) AddItem(label, value, id);
    }
}

void InfoTree::ResetPatient() {
    RemoveNode(kNodePatient);
    AddNode("Patient", kNodePatient, kNodeRoot);
    AddItem("", "Pas de patient défini", kNodePatient);
    RemoveNode(kNodeTests);
    AddNode("Epreuves enregistrées", kNodeTests, kNodeRoot);
    AddTypeNodes();
}

void InfoTree::FillPlugins() {
    AddNode("Device", kNodePlugins, kNodeSystem);
    const std::string deviceDir = stimulation::DeviceDirectory();
    QDir dir(Q(deviceDir));
    const QStringList files = dir.entryList(QStringList("*.so"), QDir::Files, QDir::Name);
    int k = 0;
    for (const QString& f : files) {
        const std::string path = dir.absoluteFilePath(f).toStdString();
        // Only a regular file inside the directory once every link is resolved is loaded.
        const std::optional<std::string> inside =
            stimulation::PluginPath(deviceDir, f.toStdString());
        const stimulation::PluginFileInfo file =
            inside ? stimulation::ReadPluginFile(*inside) : stimulation::PluginFileInfo{};
        const VersionStrings v = ParseVersionText(file.versionText.value_or(""));
        const std::string params = file.infoText.value_or("Not supported");
        std::string interface = stimulation::InterfaceVersionText(file.interfaceVersion);
        if (file.loaded && !file.accepted)
            interface += ", newer than " +
                         stimulation::InterfaceVersionText(stimulation::InterfaceVersion()) +
                         ": refused";
        const int id = 500 + k++;
        if (!AddNode(v.product, id, kNodePlugins)) break;
        AddItem("Description", v.description, id);
        AddItem("Version", v.version, id);
        AddItem("Filename", path, id);
        AddItem("Parameters", params, id);
        if (file.loaded) AddItem("Interface", interface, id);
    }
}

void InfoTree::RefreshSystem() {
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    RemoveNode(kNodeSystem);
    AddNode("System", kNodeSystem, kNodeRoot);

    AddNode("Configuration", kNodeConfiguration, kNodeSystem);
    AddItem("Type", core::ReadStringKey("SYSTEM", "type", "Error", 99, cfg), kNodeConfiguration);
    AddItem("Glasses", core::ReadStringKey("SYSTEM", "glasses", "Error", 99, cfg),
            kNodeConfiguration);
    AddItem("Helmet", core::ReadStringKey("SYSTEM", "helmet", "Error", 99, cfg),
            kNodeConfiguration);
    AddItem("Freefield", core::ReadStringKey("SYSTEM", "freefield", "Error", 99, cfg),
            kNodeConfiguration);
    AddItem("Instance Name", core::InstanceName(), kNodeConfiguration);
    AddItem("Instance CFG directory", core::ConfigDirectory(), kNodeConfiguration);

    AddNode("Calibration", kNodeCalibration, kNodeSystem);
    AddNode("Device", kNodeCalibDevice, kNodeCalibration);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        std::string title =
            core::ReadStringKey("CALIBRATION", "device_title_" + n, "Not available", 99, cfg);
        std::string drv = core::ReadStringKey("CALIBRATION", "device_drv_" + n, "", 99, cfg);
        AddItem("Device " + n, title + ", " + drv, kNodeCalibDevice);
    }

    FillPlugins();

    AddNode("IO Map", kNodeIoMap, kNodeSystem);
    for (const platform::PortRange& r : platform::QueryBusyPortRanges()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%04x-%04x %s", r.first, r.last, r.owner.c_str());
        AddItem("Busy", buf, kNodeIoMap);
    }

    AddNode("Nystagmus tolerance (default)", kNodeTolerance, kNodeSystem);
    static const char* const kTolerance[][2] = {
        {"Fusion des passes", "fusion"},     {"Extra linéarité", "extraplat"},
        {"Sommets applatis", "o"},           {"Sommets pointus", "mwhard"},
        {"Pentes distinctes", "distinct"},   {"Tolérance", "retry"},
        {"Linéarité de la phase lente", "r"}};
    for (const auto& t : kTolerance)
        AddItem(t[0], core::ReadStringKey("TOLERANCE", t[1], "", 99, cfg), kNodeTolerance);

    AddNode("Memoire", kNodeMemory, kNodeSystem);
    platform::MemoryStatus mem = platform::QueryMemoryStatus();
    char load[32];
    std::snprintf(load, sizeof load, "%d%%", mem.loadPercent);
    AddItem("Charge mémoire", load, kNodeMemory);
    AddItem("Mémoire physique totale", Format1Kb(static_cast<double>(mem.physicalBytes)),
            kNodeMemory);
    AddItem("Mémoire physique libre", Format1Kb(AvailableBytes()), kNodeMemory);

    // An acquisition without its time-critical thread may miss fields on a loaded machine.
    if (platform::PriorityRefused())
        AddItem("Priorité", "refusée : acquisition en priorité normale (voir README)", kNodeSystem);
}

}  // namespace zel::shell
