#pragma once
// The automation's mouse verbs at data positions of a result window, so that scripts drag
// zones, draw beats and toggle them as a user does:
//   data-press TITLE X Y        left button down at sample X, tracker value Y
//   data-drag TITLE X Y         the pointer moved there with the button held
//   data-release TITLE X Y      moved there and the button released
//   data-ctrl-click TITLE X Y   a click with the control key held
// TITLE is the window's exact title (everything before the two numbers); the position is
// mapped through the window's zooms and scroll positions. A press outside the plot fails.
// And, so that a script opens what it has just recorded:
//   wait-recorded               waits until no recording is in progress (stopped and saved)

namespace zel::ui {
class Automation;
}

namespace zel::results::ui {

void AddDataMouseVerbs(zel::ui::Automation& automation);

}  // namespace zel::results::ui
