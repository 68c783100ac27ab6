#pragma once
// The life cycle every examination shares: its column of commands, dialogs and codes, the
// defaults of a new test, the video-settings and calibration checks, the recording (tool bar,
// recording thread, stimulator, acquisition) with its stop-and-save, the open list, the
// selection rules, the signal of interest and the five result slots. An examination plugs in
// with its table column and an ExaminationHooks object (README.md, "How an examination plugs
// in"); the windows of the cycle are in ui/.

#include "examination/eventlist.h"
#include "examination/testdescriptor.h"
#include "examination/testfiles.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::video {
class AcquisitionHost;
class RecordingSession;
struct VideoSettings;
}  // namespace zel::video
namespace zel::stimulation {
class StimulatorDevice;
}

namespace zel::examination {

// ---- The examination's column ----

inline constexpr int kResultSlotCount = 5;

struct FrameWaitCodes {
    int severity = 0;
    const char* first = "";  // the wait before the loop; "" when that wait is not checked
    const char* loop = "";   // the waits inside the loop
};

struct ExaminationTable {
    TestType type;
    const char* name;  // "Calorique": the result dialog's title after "Gestion des résultats"
    std::uint32_t newCommand, openCommand;
    const char* newDialog;
    const char* newDialogTitle;
    const char* parameterDialog;
    const char* openDialog;
    const char* openDialogTitle;
    int maxOpened;  // tests opened together: 4 caloric, else 1
    std::uint32_t record, stop, rejectUp;
    std::uint32_t noteMark;  // 0: none
    std::uint32_t fixation;  // 0: none
    std::array<std::uint32_t, kResultSlotCount> slotCommands;
    const char* resultDialog;
    int toolBarBitmap;  // resource number: bitmap<N>.png
    // Buttons after record and stop, each behind a separator (the saccade adds its own).
    std::vector<std::uint32_t> furtherButtons;
    bool stimulator;
    bool bothAxes;  // both axes may be checked together in the new-test dialog
    FrameWaitCodes frameWait;
    const char* openSlotCode;
    unsigned openSlotMessage;
    const char* selectionCode;
    unsigned selectionMessage;
};

// The five columns; Calibration has none.
const ExaminationTable& TableOf(TestType type);
const ExaminationTable* FindTable(TestType type);
// The examination whose column holds this command (new, open, tool bar, slots).
const ExaminationTable* TableOfCommand(std::uint32_t id);
// Slot 0 to 4 of a result-dialog command of the column, -1 for another command.
int SlotOfCommand(const ExaminationTable& table, std::uint32_t id);

// ---- Menu selections (the state word) ----

// The "Video" and "Calibrage" menus' choices: eye bits, axis bits, mounting, device 1 to 4.
struct MenuSelection {
    std::uint32_t eyes = 0;
    std::uint32_t axes = 0;
    std::optional<std::uint32_t> system;  // none when no mounting is chosen
    int device = 1;
};
MenuSelection CurrentMenuSelection();
bool BinocularSystem();
// Availability of a mounting (goggles, helmet, free field present).
bool MountingPresent(std::uint32_t system);
// Chooses the mounting and clears both eyes, then chooses the eye (a video calibration).
void SelectForVideoCalibration(std::uint32_t eye, std::uint32_t system);
// Clears the axis and device choices, chooses the mounting as above, the device (1 to 4), the
// eye and the axis (an eye calibration).
void SelectForEyeCalibration(std::uint32_t eye, std::uint32_t axis, std::uint32_t system,
                             int device);

// ---- "Nouveau" ----

// Eye, axis and mounting from the menus ([SYSTEM] defaultmode "dynamic") or from the
// section's default_y and default_c; the calibration device from default_calibration.
void ApplyNewTestDefaults(TestDescriptor& d, const MenuSelection& menu);
// default_y letters (H, L, R, V; others ignored, any case) as signal flags.
std::uint32_t ParseDefaultSignals(std::string_view text);
// default_c's first letter: F free field, G goggles, H helmet; nothing for another one.
std::optional<std::uint32_t> ParseDefaultSystem(std::string_view text);
// "device_0" to "device_3": 1 to 4; nothing for another text.
std::optional<int> ParseDefaultDevice(std::string_view text);

// What the checks and the recording ask of the workstation (or of a headless caller).
class LifecycleHost {
public:
    virtual ~LifecycleHost() = default;
    // The acquisition host the recordings start with.
    virtual video::AcquisitionHost& Acquisition() = 0;
    // The plain Yes/No prompt (stop icon, empty caption); true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Posts a command to the main window (the calibration screens).
    virtual void PostCommand(std::uint32_t command) = 0;
    virtual void HideInfoWindow() {}
    // The recording tool bar: 48 x 48 buttons of bitmap<N>.png; 0 in buttons is a separator.
    virtual void CreateToolBar(int bitmap, const std::vector<std::uint32_t>& buttons) {
        (void)bitmap;
        (void)buttons;
    }
    virtual void DestroyToolBar() {}
    virtual void Beep() {}
};

inline constexpr const char* kMissingVideoPrompt =
    "Il manque un calibrage video\nVoulez-vous aller calibrer ?";
inline constexpr const char* kMissingCalibrationPrompt =
    "Il manque un calibrage\nVoulez-vous aller calibrer ?";

// 0: every flagged eye has video settings for the test's mounting; 1 or 2: the user went to
// calibrate the left or right eye (kCmdVideoCalibration posted); 3: declined.
int CheckVideoSettings(const TestDescriptor& d, LifecycleHost& host);

// 8: every selected signal has a calibration (copied into the header); 4 to 7: the user went
// to calibrate the first missing one (4 left-H, 5 right-H, 6 left-V, 7 right-V;
// kCmdCalibStart posted); 9: declined.
int FindCalibrations(TestDescriptor& d, LifecycleHost& host);

// The calibration of one signal: the first .CAB entry of the mounting, with this eye and axis
// bit, made with video settings saved at videoSaveTime.
struct FoundCalibration {
    char suffix = 0;
    float factor = 0.0f;
};
std::optional<FoundCalibration> FindCalibration(const TestLocation& where, std::uint32_t system,
                                                std::uint32_t eye, std::uint32_t axis,
                                                std::uint32_t videoSaveTime);
// Writes the suffix and the factor of a signal into the header's two orders.
void SetHeaderCalibration(TestHeader& h, std::uint32_t eye, std::uint32_t axis, char suffix,
                          float factor);

// ---- The recording ----

// One recording through the acquisition's recording session (video/session.h): its thread
// waits on "ONEMOREFRAME" at time-critical priority and runs the per-field step while the
// recording runs, in lock-step with a fast acquisition. The eye calibration and every
// examination record through it.
class Recording : public EventHost {
public:
    struct Config {
        std::uint32_t eyes = kRightEye;
        std::uint32_t system = kGoggles;
        std::uint32_t stopCommand = 0;  // posted by the acquisition at its sample limit
        std::int32_t maxSamples = 0;    // 0: the whole buffer
        std::string titleSuffix;
        FrameWaitCodes frameWait;
    };
    using Step = std::function<void()>;

    Recording();
    ~Recording() override;  // stops a running recording
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Sets RecordingInProgress and gives the per-field step; nothing is acquired yet.
    void StartThread(Step step, const FrameWaitCodes& codes);
    // Starts the acquisition and the recording thread (after the examination's own start
    // steps). False without a started board 0: nothing is acquired.
    bool StartAcquisition(video::AcquisitionHost& host, const Config& config);
    // The record command: the acquisition stores from the current field on.
    void StartStoring();
    // Headless: true once the acquisition reached its sample limit, false at the deadline.
    bool WaitSamples(std::chrono::steady_clock::time_point deadline);
    // Clears RecordingInProgress, wakes the thread so that it ends, then stops the acquisition.
    void Stop();

    bool Running() const { return m_running.load(); }
    bool Acquiring() const { return m_session != nullptr; }
    // The stored samples: the stream's index while acquiring, the recording's after Stop.
    std::int32_t Stored() const;
    // After Stop: the recorded first eye (the stream's arrays stay until FreeSampleArrays).
    TraceArrays Arrays(std::uint32_t eyes) const;
    const std::vector<std::int16_t>& Horizontal() const { return m_horizontal; }
    const std::vector<std::int16_t>& Vertical() const { return m_vertical; }
    // Board 0 at the stop: fields delivered and lost.
    std::uint64_t FieldsDelivered() const { return m_delivered; }
    std::uint64_t FieldsLost() const { return m_lost; }

    void SetDevice(stimulation::StimulatorDevice* device) { m_device.store(device); }

    // EventHost, on the recording thread.
    std::int32_t StoredSamples() override;
    std::int32_t FrameCount() override;
    std::int32_t ReadTop() override;

private:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_storeWanted{false};
    Step m_step;
    FrameWaitCodes m_codes;
    std::unique_ptr<video::RecordingSession> m_session;
    std::uint32_t m_system = kGoggles;
    std::vector<std::int16_t> m_horizontal, m_vertical;
    std::uint64_t m_delivered = 0, m_lost = 0;
    std::atomic<stimulation::StimulatorDevice*> m_device{nullptr};
};

// What an examination adds to the cycle. Every hook has the common behaviour as its default,
// so an examination overrides only what its own Part says.
class ExaminationHooks {
public:
    virtual ~ExaminationHooks() = default;
    virtual const ExaminationTable& Table() const = 0;

    // Its descriptor (the current new test, or a listed or opened test).
    virtual std::unique_ptr<TestDescriptor> CreateDescriptor(const TestLocation& where) const;
    // Its own defaults, after the common ones.
    virtual void ApplyDefaults(TestDescriptor& d) const { (void)d; }
    // Its event list, and its start: the samples the recording needs (0: the whole buffer).
    virtual std::unique_ptr<EventList> CreateEventList(TestDescriptor& d, EventHost& host) const;
    virtual std::int32_t StartEventList(EventList& list, TestDescriptor& d) const;
    // The trace window's title after "Trace - (Oeil droit, Lunettes) ".
    virtual std::string TraceTitleSuffix(const TestDescriptor& d) const {
        (void)d;
        return {};
    }
    // The stimulator's start (initdevice, fixationoff) and stop (fixationoff, finitdevice).
    virtual void StartDevice(stimulation::StimulatorDevice& device, TestDescriptor& d) const;
    virtual void StopDevice(stimulation::StimulatorDevice& device, TestDescriptor& d) const;
    // The record command: storing starts and the event list is released.
    virtual void Record(Recording& recording, EventList& list, TestDescriptor& d) const;
    // The finishing of the event list and samples before the save.
    virtual void FinishRecording(TestDescriptor& d, EventList& list) const {
        (void)d;
        (void)list;
    }
    // Whether a recording without samples still writes its per-test files (saccade).
    virtual bool FilesWithoutSamples() const { return false; }
    // The event file and zone files of the save (the header entry is written after them).
    virtual bool WriteTestFiles(const TestDescriptor& d, const EventList& list) const;
};

// Plays no part of the cycle: the descriptor of its type and the common behaviour.
class CommonHooks : public ExaminationHooks {
public:
    explicit CommonHooks(TestType type) : m_table(TableOf(type)) {}
    const ExaminationTable& Table() const override { return m_table; }

private:
    const ExaminationTable& m_table;
};

// The key device of the examination's section, default "VIRTUAL".
std::string ExaminationDeviceName(const ExaminationTable& table);

// One test from "Commencer" to its save: the current new test of its examination.
class ExaminationRun {
public:
    ExaminationRun(const ExaminationHooks& hooks, std::unique_ptr<TestDescriptor> d);
    ~ExaminationRun();  // stops without saving when still recording
    ExaminationRun(const ExaminationRun&) = delete;
    ExaminationRun& operator=(const ExaminationRun&) = delete;

    // The start in its order: info window, tool bar, RecordingInProgress, thread, event list,
    // stimulator, acquisition.
    void Start(LifecycleHost& host);
    void Record();
    // The note mark (1013) or the fixation toggle (1014); the caloric and spontaneous beep.
    void NoteMark(LifecycleHost& host);
    void Fixation();
    // Stop and save in its order. The status of the save; Ok with nothing saved when no
    // sample was stored (Saved() false).
    TestFileStatus StopAndSave(LifecycleHost& host, std::uint32_t now);
    TestFileStatus StopAndSave(LifecycleHost& host);

    bool Saved() const { return m_saved; }
    TestDescriptor& Descriptor() { return *m_descriptor; }
    EventList* Events() { return m_events.get(); }
    Recording& TheRecording() { return m_recording; }
    const ExaminationHooks& Hooks() const { return m_hooks; }

private:
    void StopRecording(LifecycleHost& host);

    const ExaminationHooks& m_hooks;
    std::unique_ptr<TestDescriptor> m_descriptor;
    std::unique_ptr<EventList> m_events;
    std::unique_ptr<stimulation::StimulatorDevice> m_device;
    Recording m_recording;
    bool m_started = false;
    bool m_stopped = false;
    bool m_saved = false;
};

// The checks and defaults of "Nouveau" before the dialog: the descriptor with its defaults.
std::unique_ptr<TestDescriptor> NewTest(const ExaminationHooks& hooks, const MenuSelection& menu,
                                        const TestLocation& where);
// After "Commencer": CheckVideoSettings, then FindCalibrations; true when both passed.
bool CheckBeforeRecording(TestDescriptor& d, LifecycleHost& host);

// ---- "Ouvrir" ----

// "Droit Horiz Lun 3 Mar 2025 " and the examination's own description.
std::string OpenListLine(const TestDescriptor& d);

enum class SelectionError {
    None,
    Count,         // the table's selection code and message
    SlotsFull,     // the table's open-slot code and message
    OtherDay,      // caloric: CAL.SEL.IRR.001, message 52
    SameKind,      // caloric: CAL.SEL.IRR.000, message 51
    TestNotFound,  // a suffix without entry (reported by FindTestBySuffix)
};
// Reports the warning of an error (nothing for None and TestNotFound).
void ReportSelectionError(const ExaminationTable& table, SelectionError e);
// The count rule: 1 line, or 1 to maxOpened.
bool SelectionCountValid(const ExaminationTable& table, std::size_t selected);
// Caloric: one calendar day (universal time) and each irrigation kind once.
SelectionError CheckCaloricSelection(const std::vector<const TestDescriptor*>& tests);

// ---- Signal of interest ----

// The choices of the two conflict dialogs: an eye bit, an axis bit.
struct SignalChooser {
    std::function<std::uint32_t()> eye;   // kRightEye or kLeftEye
    std::function<std::uint32_t()> axis;  // kHorizontal or kVertical
};
// AND of the opened tests' flags; both eyes or both axes left are resolved by the chooser, or
// when printing by the right eye and the horizontal axis.
std::uint32_t ResolveSignalOfInterest(const std::vector<std::uint32_t>& testFlags, bool printing,
                                      const SignalChooser& chooser);

// ---- Result slots ----

// What every opened analysis holds; each examination derives its own result set from it.
struct Analysis {
    virtual ~Analysis() = default;
    int slot = -1;
    bool printOnly = false;
    std::uint32_t signalFlags = 0;  // the signal of interest
    std::vector<std::unique_ptr<TestDescriptor>> tests;
};

// The five slots of one examination and its current slot. Main thread only.
class ResultSlots {
public:
    int FindFree() const;  // -1 when all five are taken
    // Puts the analysis in the slot (which must be free) and records the slot in it.
    Analysis& Occupy(int slot, std::unique_ptr<Analysis> analysis);
    std::unique_ptr<Analysis> Release(int slot);
    Analysis* At(int slot) const;
    template <class T>
    T* As(int slot) const {
        return dynamic_cast<T*>(At(slot));
    }
    int Count() const;
    void SetCurrent(int slot) { m_current = slot; }
    int Current() const { return m_current; }
    Analysis* CurrentAnalysis() const { return At(m_current); }
    void Clear();

private:
    std::array<std::unique_ptr<Analysis>, kResultSlotCount> m_slots;
    int m_current = 0;
};

// The process-wide slots of each examination; tests clear them.
ResultSlots& SlotsOf(TestType type);
void ResetResultSlots();

// The selection processing up to the analysis: count, free slot, the tests found by suffix,
// the caloric rules, the slot made current and the signal of interest. The analysis comes
// from makeAnalysis; on an error it is reported and nothing stays in a slot.
struct OpenOutcome {
    SelectionError error = SelectionError::None;
    int slot = -1;
    Analysis* analysis = nullptr;
};
OpenOutcome OpenSelection(const ExaminationHooks& hooks, const TestLocation& where,
                          const std::vector<char>& suffixes, bool printing,
                          const SignalChooser& chooser,
                          const std::function<std::unique_ptr<Analysis>()>& makeAnalysis);

}  // namespace zel::examination
