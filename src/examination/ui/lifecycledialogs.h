#pragma once
// The dialogs of the examination life cycle: the new-test dialog of each examination, the
// upper rejection (DLGREJECTUP), the open dialog with its list lines, and the two conflict
// dialogs of the signal of interest.

#include "examination/lifecycle.h"
#include "ui/dialog.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zel::examination::ui {

// Controls shared by the dialogs of the cycle.
inline constexpr int kIdModify = 3;        // "Modifier"
inline constexpr int kIdOpenList = 1000;   // the open dialog's list
inline constexpr int kIdRejectBar = 1000;  // DLGREJECTUP's track bar
inline constexpr int kIdRightEyeChoice = 1006;
inline constexpr int kIdLeftEyeChoice = 1005;
inline constexpr int kIdVerticalChoice = 1022;
inline constexpr int kIdHorizontalChoice = 1021;

// The new-test dialog of one examination (DLGCALORICNEW, ...): eyes, axes and mounting of the
// descriptor; "Modifier" runs the parameter dialog, "Commencer" stores the boxes.
class NewTestDialog : public zel::ui::Dialog {
public:
    NewTestDialog(const ExaminationTable& table, TestDescriptor& d,
                  std::function<void(QWidget*)> parameters, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    const ExaminationTable& m_table;
    TestDescriptor& m_descriptor;
    std::function<void(QWidget*)> m_parameters;
};
const zel::ui::DialogTemplate& NewTestTemplate(TestType type);

// DLGREJECTUP: the upper rejection level 0 to 11; "OK" stores it.
class RejectUpDialog : public zel::ui::Dialog {
public:
    explicit RejectUpDialog(QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;
};
// Opens DLGREJECTUP modal.
void EditUpperRejection(QWidget* owner);

// The open dialog of one examination (DLGCALORICLOAD, ...): the patient's tests, one line
// each; the caloric list takes several lines.
class OpenTestDialog : public zel::ui::Dialog {
public:
    OpenTestDialog(const ExaminationHooks& hooks, const TestLocation& where,
                   QWidget* owner = nullptr);
    // The suffixes of the selected lines once the dialog ended with "Ouvrir".
    const std::vector<char>& Selected() const { return m_selected; }
    int LineCount() const { return static_cast<int>(m_suffixes.size()); }

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    const ExaminationHooks& m_hooks;
    TestLocation m_where;
    std::vector<char> m_suffixes;  // the item data of each line
    std::vector<char> m_selected;
};
const zel::ui::DialogTemplate& OpenTestTemplate(TestType type);

// DLGCONFLITOEILOFINTEREST and DLGCONFLITOEILOFINTEREST2: "OK" needs a choice.
class ConflictDialog : public zel::ui::Dialog {
public:
    enum class Kind { Eye, Axis };
    explicit ConflictDialog(Kind kind, QWidget* owner = nullptr);
    // kRightEye / kLeftEye, or kHorizontal / kVertical.
    std::uint32_t Choice() const { return m_choice; }

protected:
    void OnCommand(int id, zel::ui::Notify what) override;
    void reject() override {}  // no way out but a choice

private:
    Kind m_kind;
    std::uint32_t m_choice = 0;
};
// Both conflict dialogs, modal over owner.
SignalChooser DialogChooser(QWidget* owner);

}  // namespace zel::examination::ui
