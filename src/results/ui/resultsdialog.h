#pragma once
// The frame of every examination's results dialog: a check box per result window ticked when
// the window is open; "OK" opens the ticked and closes the unticked windows; "Abandonner";
// "Fermer" closes the result set; "Aide"; "Modifier" of "Résolution"; "Imprimer" prints the
// examination's selection of print-outs. An examination derives its dialog from it with its
// template and its further controls.

#include "ui/dialog.h"

#include <functional>
#include <vector>

namespace zel::results::ui {

// Common control identifiers.
inline constexpr int kIdClose = 8;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdResolution = 10;
inline constexpr int kIdPrint = 1077;

struct WindowBox {
    int id = 0;  // the check box
    std::function<bool()> isOpen;
    std::function<void()> create;  // nothing when it is open
    std::function<void()> close;
};

class ResultsDialog : public zel::ui::Dialog {
public:
    ResultsDialog(const zel::ui::DialogTemplate& tmpl, std::vector<WindowBox> boxes,
                  QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

    // "Fermer": close the result set, free it, empty its slot.
    virtual void CloseResults() = 0;
    // "Modifier" of "Résolution": the resolution dialog, then recompute and repaint.
    virtual void ChangeResolution() = 0;
    // "Imprimer": the examination's print-outs on one print job.
    virtual void PrintResults() = 0;

private:
    std::vector<WindowBox> m_boxes;
};

}  // namespace zel::results::ui
