#pragma once
// Dialog templates and the dialogs made from them. A template is a resource: a name
// (DLGINTRO, DLGNEWPAT, ...), a caption, a client size and its controls, each with a numeric
// identifier and a text. Dialog code reaches every control through its identifier only.

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QButtonGroup;

namespace zel::ui {

// The command identifiers the dialog manager itself gives meaning to.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
inline constexpr int IdStatic = -1;  // a label nobody needs to reach

enum class ControlKind {
    Label,          // static text
    Edit,           // one line of text (Multiline style for more)
    Button,         // push button
    DefaultButton,  // push button that Enter presses
    CheckBox,       // two-state check box, toggles itself
    RadioButton,    // exclusive within its group number
    GroupBox,       // frame with a title
    ComboBox,       // drop-down list (Editable style for a combo with its own text)
    ListBox,        // list (MultiSelect or ExtendedSelect style for several)
    Slider,         // track bar (Vertical style for an upright one)
    Picture,        // image; the text is a file name under resources/images
    Frame,          // an empty sunken panel; dialog code may draw into it or replace it
};

enum ControlStyle : unsigned {
    Disabled = 1u << 0,
    Hidden = 1u << 1,
    ReadOnly = 1u << 2,
    Multiline = 1u << 3,
    Password = 1u << 4,
    Number = 1u << 5,       // edit accepting digits only
    Editable = 1u << 6,     // combo box with an edit field
    Sorted = 1u << 7,       // combo and list keep their strings in alphabetical order
    MultiSelect = 1u << 8,  // list box
    Vertical = 1u << 9,     // slider
    RightAlign = 1u << 10,  // label or edit text
    Center = 1u << 11,      // label text
    Bold = 1u << 12,        // label text
    // List box: several lines, ranges with Shift, single lines added with Ctrl.
    ExtendedSelect = 1u << 13,
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Label;
    int id = IdStatic;
    std::string text;                         // UTF-8
    int x = 0, y = 0, width = 0, height = 0;  // pixels in the dialog's client area
    unsigned style = 0;
    int group = 0;  // radio buttons of one group number exclude each other
};

struct DialogTemplate {
    std::string name;           // the resource name, also the dialog's object name
    std::string caption;        // UTF-8
    int width = 0, height = 0;  // client size in pixels
    std::vector<ControlTemplate> controls;
};

// What happened to a control, as its notification to the dialog.
enum class Notify { Clicked, Changed, SelChange, DoubleClick, Scroll };

class Dialog : public QDialog {
    Q_OBJECT
public:
    // owner: the window the dialog belongs to and is centred over (the main window when null).
    Dialog(const DialogTemplate& tmpl, QWidget* owner = nullptr);
    ~Dialog() override;

    const std::string& Name() const { return m_name; }

    // Modal: returns the code given to EndDialog (IdCancel when closed from the system menu).
    int Exec();
    // Modeless: shows the dialog centred and returns at once.
    void ShowModeless();
    void EndDialog(int result);

    // Without a subclass, a handler may take the notifications; it returns true when it dealt
    // with one, otherwise the dialog's own handling (OnCommand) runs.
    using CommandHandler = std::function<bool(Dialog&, int id, Notify what)>;
    void SetCommandHandler(CommandHandler handler) { m_handler = std::move(handler); }
    // Called once the controls exist, before the dialog shows (the dialog's initialisation).
    using InitHandler = std::function<void(Dialog&)>;
    void SetInitHandler(InitHandler handler) { m_init = std::move(handler); }

    // Controls by identifier; null when the template has none.
    QWidget* Item(int id) const;
    template <class T>
    T* ItemAs(int id) const {
        return qobject_cast<T*>(Item(id));
    }
    bool HasItem(int id) const { return Item(id) != nullptr; }
    ControlKind KindOf(int id) const;

    void SetCaption(const std::string& text);
    std::string Caption() const;

    // Texts: labels, edits, buttons, group boxes, the edit part of an editable combo.
    void SetItemText(int id, const std::string& text);
    std::string ItemText(int id) const;
    void SetItemInt(int id, int value);
    int ItemInt(int id, bool* ok = nullptr) const;

    void CheckItem(int id, bool checked);
    bool IsItemChecked(int id) const;
    void EnableItem(int id, bool enabled);
    bool IsItemEnabled(int id) const;
    void ShowItem(int id, bool shown);
    void FocusItem(int id);

    // Combo and list boxes. Indexes count from 0; -1 means none.
    void ResetList(int id);
    int AddListString(int id, const std::string& text);
    int ListCount(int id) const;
    std::string ListText(int id, int index) const;
    int FindListString(int id, const std::string& text) const;  // exact match
    int ListSelection(int id) const;
    void SetListSelection(int id, int index);
    std::vector<int> ListSelections(int id) const;  // multi-select list
    void SetListItemSelected(int id, int index, bool selected);

    // Sliders.
    void SetSliderRange(int id, int minimum, int maximum);
    void SetSliderPos(int id, int value);
    int SliderPos(int id) const;

    // Pictures: an image file name (resolved by FindImage) or a pixmap.
    void SetItemImage(int id, const std::string& fileName);
    void SetItemPixmap(int id, const QPixmap& pixmap);

    // Puts a widget of the dialog code's own in place of a control (same id, same place).
    void ReplaceItem(int id, QWidget* widget);

    // What a user does, for automation and tests: each acts on the control and sends the
    // notification a user's action sends. False when the control does not take that action.
    bool UserSetText(int id, const std::string& text);
    bool UserCheck(int id, bool checked);
    bool UserSelect(int id, const std::string& text);
    bool UserSlider(int id, int value);
    bool UserPress(int id);

protected:
    // The dialog's initialisation, once the controls exist.
    virtual void OnInit() {}
    // Notifications of the controls. The default: IdOk ends with IdOk, IdCancel with IdCancel.
    virtual void OnCommand(int id, Notify what);

    void showEvent(QShowEvent* event) override;
    void reject() override;  // Escape and the close button: IdCancel
    void accept() override;  // Enter without a default button: IdOk

private:
    void Build(const DialogTemplate& tmpl);
    void Dispatch(int id, Notify what);
    void Prepare();

    std::string m_name;
    std::map<int, QWidget*> m_items;
    std::map<int, ControlKind> m_kinds;
    std::map<int, QButtonGroup*> m_radioGroups;
    QWidget* m_owner = nullptr;
    CommandHandler m_handler;
    InitHandler m_init;
    bool m_prepared = false;
    bool m_centred = false;
    // Selections made by the program do not notify, as a list box's own do not.
    int m_programSelecting = 0;
};

// Finds an image of the resources by file name ("bitmap123.png") in the images folder of the
// resource roots (core/resources.h). Empty when absent.
std::string FindImage(const std::string& fileName);

}  // namespace zel::ui
