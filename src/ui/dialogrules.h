#pragma once
// Rules the new-test and parameter dialogs share for their eye, axis and mounting controls.

namespace zel::ui {

class Dialog;
enum class Notify;

// Control identifiers the rules rely on.
inline constexpr int kCheckVertical = 1030;
inline constexpr int kCheckHorizontal = 1031;
inline constexpr int kCheckRight = 1032;
inline constexpr int kCheckLeft = 1033;
inline constexpr int kRadioFreeField = 1018;
inline constexpr int kRadioGoggles = 1019;
inline constexpr int kRadioHelmet = 1020;

// After a click on one box of the eye pair (1032/1033) or the axis pair (1030/1031): two
// checked boxes where both are not allowed uncheck the other one; no checked box checks the
// other one. True when the notification was one of these clicks (the caller stops there).
bool KeepCheckBoxPairs(Dialog& dialog, int id, Notify what, bool allowBothEyes, bool allowBothAxes);

// Disables the radio buttons of the mountings that are not present (application state).
void DisableAbsentMountings(Dialog& dialog);

}  // namespace zel::ui
