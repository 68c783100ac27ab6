#pragma once
// The information window: a tree inside the main window showing the version, the database,
// the open patient with his recorded tests, and the installation.

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QMdiSubWindow;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::ui {
class ClientArea;
}

namespace zel::shell {

enum InfoNode : int {
    kNodeRoot = 1,
    kNodePatient = 2,
    kNodePatientRecord = 3,
    kNodeDatabase = 4,
    kNodeCaloric = 5,
    kNodeSpontaneous = 6,
    kNodeOptokinetic = 7,
    kNodePendular = 8,
    kNodeSaccade = 9,
    kNodePursuit = 10,
    kNodeTests = 11,
    kNodeSystem = 12,
    kNodeConfiguration = 13,
    kNodeCalibDevice = 14,
    kNodeCalibration = 15,
    kNodePlugins = 16,
    kNodeTolerance = 17,
    kNodeMemory = 18,
    kNodeIoMap = 19,
};

inline constexpr const char* kVersionText = "KESTOVA Zelmora Version 4.1";

// The patient lines of ShowPatient, in the text the patient subsystem gives them.
struct PatientSummary {
    std::string nom, prenom, sexe, dateNaissance;
    std::string nomUnique, dateCreation;
};

// One recorded test of ListTestsOfType: its node text and items (label, value).
struct RecordedTest {
    std::string text;
    std::vector<std::pair<std::string, std::string>> items;
};

enum class RecordedType { Caloric, Pendular, Spontaneous, Saccade };

class InfoTree {
public:
    // Creates the window docked at the bottom of the parent's client area.
    InfoTree(int capacity, ui::ClientArea* parent, const std::string& caption);
    ~InfoTree();
    InfoTree(const InfoTree&) = delete;
    InfoTree& operator=(const InfoTree&) = delete;

    QMdiSubWindow* Window() const { return m_window; }
    QTreeWidget* Tree() const { return m_tree; }
    bool Visible() const { return m_visible; }
    void SetVisibleFlag(bool v) { m_visible = v; }

    // Slot of a node, or -1.
    int FindNode(int nodeId) const;
    bool AddNode(const std::string& text, int nodeId, int parentId);
    bool AddItem(const std::string& label, const std::string& value, int parentId);
    bool AddTopItem(const std::string& label, const std::string& value, int nodeId);
    void RemoveNode(int nodeId);
    int Depth(int nodeId) const;
    int UsedSlots() const;

    void FillInitialTree(const std::string& dbDirectory, const std::string& dbName);
    void ShowDatabase(const std::string& dbDirectory, const std::string& dbName);
    void ShowPatient(const PatientSummary& patient);
    void ResetPatient();
    void ListTestsOfType(RecordedType type);
    void RefreshSystem();

    // Who lists the patient's tests of a type (the test-file subsystem); none: empty nodes.
    using TestLister = std::function<std::vector<RecordedTest>(RecordedType)>;
    void SetTestLister(TestLister lister) { m_lister = std::move(lister); }

    static std::string ItemText(const std::string& label, const std::string& value);

private:
    void AddTypeNodes();
    void InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* item);
    QTreeWidgetItem* ParentItem(int nodeId) const;
    void FillPlugins();

    int m_capacity;
    QMdiSubWindow* m_window = nullptr;
    QTreeWidget* m_tree = nullptr;
    bool m_visible = true;
    std::vector<QTreeWidgetItem*> m_items;
    std::vector<int> m_ids;
    std::vector<int> m_parents;
    std::vector<int> m_depths;
    TestLister m_lister;
};

}  // namespace zel::shell
