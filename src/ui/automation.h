#pragma once
// Scripted driving of the workstation: one verb a line, run in order, each line waiting up to
// ten seconds for what it needs. Used by `zelmora --automation FILE` and in-process by the GUI
// tests. Every window, dialog and message box that opens is logged, one line each.
//
//   command ID              sends the command word ID to the main window
//   menu ID                 picks the menu item ID as a user does (fails when it is grey)
//   dialog NAME             waits for the dialog of that template name; the next verbs act on it
//   set ID TEXT             types TEXT into the edit ID
//   check ID 0|1            checks or unchecks the box or radio button ID
//   select ID TEXT          picks the entry TEXT of the list or combo box ID
//   slider ID VALUE         moves the slider ID to VALUE
//   press ID                presses the button ID (1 OK and 2 Cancel also without a button)
//   msgbox OK|YES|NO|CANCEL waits for a message box and presses that button
//   auto-msgbox CAPTION BUTTON  from now on answers every box of that caption with BUTTON
//   wait-title TEXT         waits for a window, child window or dialog whose title holds TEXT
//   wait-window TITLE       waits for a window, child window or dialog titled exactly TITLE
//   sleep MS                lets MS milliseconds pass
//   time-limit MS           how long each following line may wait (a long recording)
//   screenshot [TITLE] FILE.png   the main window with its open dialogs, or the titled window
//   mouse-press TITLE X Y   presses the left button at (X, Y) of the window titled exactly TITLE
//   mouse-drag TITLE X Y    moves the pointer there with the left button held
//   mouse-release TITLE X Y releases the left button there
//   report TITLE            logs the report lines of the window titled exactly TITLE
//   wait-report TITLE | TEXT  waits until a report line of that window holds TEXT
//   quit                    ends the workstation with code 0
// Blank lines and lines starting with '#' are skipped. A line that fails or times out ends the
// workstation with code 1.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class QTimer;
class QWidget;

namespace zel::ui {

class Dialog;

// A window whose content reads as lines of a report ("Box Width: 350") lets the automation
// read them; the window found by its title, or the content of a child window, implements it.
class ReportLinesSource {
public:
    virtual ~ReportLinesSource() = default;
    virtual QStringList ReportLines() const = 0;
};

struct AutomationHost {
    std::function<void(std::uint32_t)> sendCommand;  // posts a command to the main window
    std::function<QWidget*()> mainWindow;
    std::function<void(int)> quit;      // ends the workstation with that code
    std::function<bool(int)> pickMenu;  // picks a menu item; false when absent or grey
};

// A verb added by another part of the system: receives the words after the verb and returns
// true when it is done, false to be asked again later (until the time limit), or sets *error.
using AutomationVerb = std::function<bool(const QStringList& args, std::string* error)>;

// Logs the opening of windows, dialogs and message boxes while it exists.
class WindowLog : public QObject {
    Q_OBJECT
public:
    explicit WindowLog(std::ostream& out, QObject* parent = nullptr);
    ~WindowLog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Line(const std::string& line);

private:
    std::ostream& m_out;
};

class Automation : public QObject {
    Q_OBJECT
public:
    Automation(AutomationHost host, std::ostream& log, QObject* parent = nullptr);
    ~Automation() override;

    bool LoadFile(const std::string& path, std::string* error);
    void SetScript(const std::vector<std::string>& lines);
    void AddVerb(const std::string& verb, AutomationVerb fn) { m_verbs[verb] = std::move(fn); }
    // Milliseconds a line may wait (10 s unless a test shortens it).
    void SetTimeLimit(int ms) { m_limitMs = ms; }

    // Starts running from the event loop; returns at once.
    void Start();
    // Runs the event loop until the script has ended (done or failed, not when it quits).
    void RunUntilFinished();
    bool Finished() const { return m_finished; }
    bool Failed() const { return m_failed; }
    const std::string& Failure() const { return m_failure; }
    Dialog* CurrentDialog() const;

    // Window lookups shared with other verbs.
    static std::vector<QWidget*> VisibleWindows();  // top-level, child windows, dialogs
    static QWidget* FindWindowTitled(const QString& title, bool exact);
    static Dialog* FindDialog(const QString& name);
    static QWidget* FindMessageBox();
    // The widget that takes the mouse and shows the report of the window titled exactly
    // title: a child window's content, or the window itself.
    static QWidget* ContentOfWindowTitled(const QString& title);
    // The main window with the open dialogs and boxes painted where they are.
    static bool SaveScreenshot(QWidget* window, const QString& file, bool withDialogs);

signals:
    void finished(bool ok);

private:
    void Tick();
    // true: the line is done; false: try again at the next tick.
    // raw: the script line as written, its trailing blanks kept for select.
    bool Step(const QString& raw, std::string* error);
    void Fail(const std::string& why);
    void CloseModalDialogs(int roundsLeft);
    void Done();
    void Post(std::function<void()> action);
    void AnswerStandingBoxes();
    bool MouseStep(const QString& verb, const QString& rest, std::string* error);
    bool ReportStep(const QString& verb, const QString& rest, std::string* error);

    AutomationHost m_host;
    WindowLog m_log;
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
    long long m_lineStartMs = -1;
    int m_limitMs = 10000;
    bool m_actionPosted = false;
    bool m_actionStarted = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_inTick = false;
    std::string m_failure;
    QPointer<Dialog> m_dialog;
    std::vector<std::pair<QString, QString>> m_autoAnswers;  // caption, button
    QTimer* m_timer = nullptr;
    std::map<std::string, AutomationVerb> m_verbs;
};

}  // namespace zel::ui
