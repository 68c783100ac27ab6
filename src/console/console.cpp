#include "console/console.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/uniquename.h"
#include "patients/database.h"
#include "platform/files.h"
#include "video/tracker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <vector>

namespace zel::console {

namespace {

enum Command : int {
    kEnd,
    kVersion,
    kUseCfg,
    kUseDevice,
    kGetValue,
    kReadVal,
    kInitPursuit,
    kReadTop,
    kOpen,
    kNew,
    kOnErrorContinue,
    kHelp,
    kInitDevice,
    kPatUniqueId,
    kPatient,
    kObject,
    kExec,
    kEyeTrace,
    kComputeMethod,
    kFixationOn,
    kFixationOff,
    kIrrigationOn,
    kIrrigationOff,
};

constexpr std::array<const char*, kCommandCount> kNames = {
    "END",
    "VERSION",
    "USECFG",
    "USEDEVICE",
    "GETVALUE",
    "READVAL",
    "INITPURSUIT",
    "READTOP",
    "O",
    "N",
    "ONERRORCONTINUE",
    "HELP",
    "INITDEVICE",
    "PATUNIQUEID",
    "PATIENT",
    "OBJECT",
    "EXEC",
    "EYETRACE",
    "COMPUTEMETHOD",
    "FIXATIONON",
    "FIXATIONOFF",
    "IRRIGATIONON",
    "IRRIGATIONOFF",
};

// The stored patient object keeps its record's position in 32 bits before the record.
constexpr long long kPositionBytes = 4;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The first blank-delimited word of text from pos on; pos moves past it.
std::string_view NextWord(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

std::string_view WordAt(std::string_view text, int index) {
    std::size_t pos = 0;
    std::string_view word;
    for (int i = 0; i <= index; ++i) word = NextWord(text, pos);
    return word;
}

// The text after the command word.
std::string_view Arguments(std::string_view text) {
    std::size_t pos = 0;
    NextWord(text, pos);
    return text.substr(pos);
}

// Up to n integers as "%d %d ..." scans them: each may follow blanks, the scan stops at the first
// text that is not one. Values beyond 32 bits are held at the nearest limit.
int ScanIntegers(std::string_view text, std::int32_t* out, int n) {
    std::size_t pos = 0;
    int got = 0;
    while (got < n) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        std::size_t p = pos;
        bool negative = false;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
        if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) break;
        long long v = 0;
        for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p)
            v = std::min(v * 10 + (text[p] - '0'), static_cast<long long>(INT_MAX) + 1);
        if (negative) v = -v;
        out[got++] = static_cast<std::int32_t>(std::clamp<long long>(v, INT_MIN, INT_MAX));
        pos = p;
    }
    return got;
}

// At most n bytes of UTF-8 text, never ending inside a character.
std::string CutUtf8(std::string text, std::size_t n) {
    if (text.size() <= n) return text;
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

}  // namespace

const std::array<const char*, kCommandCount>& CommandNames() {
    return kNames;
}

int CommandIndex(std::string_view text) {
    std::size_t pos = 0;
    std::string word(NextWord(text, pos));
    if (word.empty()) return -1;
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < kCommandCount; ++i)
        if (word == kNames[i]) return i;
    return -1;
}

Console::Console(ConsoleHost& host) : m_host(host) {}

Console::~Console() {
    if (m_device) stimulation::DestroyStimulatorDevice(std::move(m_device));
}

void Console::AppendLine(std::string_view text) {
    if (m_overflow) return;
    if (m_buffer.size() + text.size() < kOutputLimit) {
        m_buffer.append(text);
        m_buffer += "\r\n";
        return;
    }
    m_buffer += ">> OUT OF BUFFER SPACE\r\n";
    m_overflow = true;
}

void Console::AppendField(std::string_view label, long long value) {
    AppendLine(std::string(label) + "  : " + std::to_string(value));
}

void Console::FlushOutput() {
    m_host.ShowOutput(m_buffer);
    m_buffer.clear();
    m_overflow = false;
}

void Console::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_stop = true;
    }
    m_waitCv.notify_all();
}

void Console::Wait(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_waitMutex);
    m_waitCv.wait_for(lock, std::chrono::milliseconds(milliseconds),
                      [this] { return m_stop.load(); });
}

void Console::ExecuteCommand(std::string_view text) {
    if (m_stop) return;
    m_unwinding = false;
    Run(std::string(text.substr(0, kMaxCommandChars)));
}

void Console::Run(const std::string& text) {
    using stimulation::Entry;
    const int command = CommandIndex(text);
    switch (command) {
        case kEnd:
            AppendLine(">> Close Diagnostic");
            AppendLine(text);
            FlushOutput();
            RequestStop();
            m_host.RequestClose();
            return;
        case kVersion:
            AppendLine("KESTOVA Zelmora Version 4.1");
            break;
        case kUseDevice:
            UseDevice(text, WordAt(text, 1));
            break;
        case kReadVal:
        case kReadTop:
            Read(text, command == kReadTop);
            return;
        case kInitPursuit:
            InitEntry(text, Entry::initpursuit);
            break;
        case kInitDevice:
            InitEntry(text, Entry::initdevice);
            break;
        case kOpen:
            PatientDialogCommand(text, PatientDialog::Open);
            return;
        case kNew:
            PatientDialogCommand(text, PatientDialog::New);
            return;
        case kOnErrorContinue:
            OnErrorContinue(Arguments(text));
            break;
        case kHelp:
            for (const char* name : kNames) AppendLine(name);
            break;
        case kPatUniqueId:
            PatientUniqueId(text, WordAt(text, 1));
            break;
        case kPatient:
            ShowPatient();
            break;
        case kObject:
            ObjectLayout(WordAt(text, 1));
            break;
        case kExec:
            // Each command of the batch shows its own output: the last one stays.
            Exec(WordAt(text, 1));
            return;
        case kEyeTrace:
            EyeTrace(WordAt(text, 1));
            break;
        case kComputeMethod:
            ComputeMethod(WordAt(text, 1));
            break;
        case kFixationOn:
            PlainEntry(text, Entry::fixationon, ">> Fixation on");
            break;
        case kFixationOff:
            PlainEntry(text, Entry::fixationoff, ">> Fixation off");
            break;
        case kIrrigationOn:
            PlainEntry(text, Entry::irrigationon, ">> Irrig on");
            break;
        case kIrrigationOff:
            PlainEntry(text, Entry::irrigationoff, ">> Irrig off");
            break;
        default:  // not in the table, USECFG, GETVALUE
            AppendLine(">> Unrecognized command");
            AppendLine(text);
            break;
    }
    FlushOutput();
}

bool Console::NeedDevice(const std::string& text) {
    if (m_device) return true;
    AppendLine(">> No DLL in use, type 'usedevice'");
    AppendLine(text);
    return false;
}

void Console::UseDevice(const std::string& text, std::string_view name) {
    if (name.size() < 2) {
        AppendLine(">> DLL name too short");
        AppendLine(text);
        return;
    }
    // Only plug-ins of the configured directory: a path is refused before the device in use
    // is let go.
    if (!stimulation::IsPlainDeviceName(name)) {
        AppendLine(">> DLL name refused: give the name of a plug-in, without a path");
        AppendLine(text);
        return;
    }
    if (m_device) stimulation::DestroyStimulatorDevice(std::move(m_device));
    auto device = stimulation::CreateStimulatorDevice(name);
    if (!device->Loaded()) {
        // Reported by the loader; a device without entry points would answer every call with 0.
        stimulation::DestroyStimulatorDevice(std::move(device));
        AppendLine(">> DLL not loaded, no DLL in use");
        AppendLine(text);
        return;
    }
    m_device = std::move(device);
    char line[64];
    std::snprintf(line, sizeof line, ">> New stimulator created: %p",
                  static_cast<void*>(m_device.get()));
    AppendLine(line);
    AppendLine(CutUtf8(m_device->Info(), kInfoChars));
}

void Console::Read(const std::string& text, bool top) {
    if (!NeedDevice(text)) {
        FlushOutput();
        return;
    }
    std::int32_t v[2] = {1, 0};  // count, delay in milliseconds
    ScanIntegers(Arguments(text), v, 2);
    AppendLine(top ? ">> Reading top(s)" : ">> Reading value(s)");
    FlushOutput();
    for (std::int32_t i = 0; i < v[0] && !m_stop; ++i) {
        const std::int32_t value = top ? m_device->ReadTop() : m_device->ReadVal();
        AppendLine(std::to_string(value));
        if (v[1] > 0) Wait(v[1]);
    }
    FlushOutput();
}

void Console::InitEntry(const std::string& text, stimulation::Entry entry) {
    if (!NeedDevice(text)) return;
    std::int32_t v[4] = {0, 0, 0, 0};
    ScanIntegers(Arguments(text), v, 4);
    m_device->Call(entry, v[0], v[1], v[2], v[3]);
    AppendLine(text);
}

void Console::PlainEntry(const std::string& text, stimulation::Entry entry, const char* line) {
    if (!NeedDevice(text)) return;
    AppendLine(line);
    m_device->Call(entry);
}

void Console::PatientDialogCommand(const std::string& text, PatientDialog which) {
    AppendLine(which == PatientDialog::Open ? ">> Open patient" : ">> New patient");
    AppendLine(text);
    FlushOutput();
    if (!m_host.RunPatientDialog(which)) {
        AppendLine(">> No window for the patient dialog here");
        FlushOutput();
    }
}

void Console::OnErrorContinue(std::string_view args) {
    std::int32_t v = 0;
    if (ScanIntegers(args, &v, 1) == 1 && (v == 0 || v == 1)) {
        AppendLine(">> Update ErrorContinue Mode");
        core::ContinueSwitch() = v;
    }
    AppendLine("Value 'onerrorcontinue' " + std::to_string(core::ContinueSwitch().load()));
}

void Console::PatientUniqueId(const std::string& text, std::string_view name) {
    if (!name.empty() && !core::EqualsNoCase(name, core::kAbsent)) {
        // The unique name becomes part of every file name of the patient: never a path.
        if (!core::IsValidUniqueName(name)) {
            AppendLine(">> Unique name refused: 15 capital letters A to Z");
            AppendLine(text);
        } else {
            std::string old;
            m_host.RunWithPatient([&] {
                patients::PatientRecord& r = patients::CurrentPatient().record;
                old = r.Unique();
                r.SetUnique(name);
            });
            AppendLine(">> Update Patient Unique Name Mode");
            AppendLine(old);
            AppendLine(">> To");
            AppendLine(name);
        }
    }
    ShowPatient();
}

void Console::ShowPatient() {
    patients::PatientRecord r;
    m_host.RunWithPatient([&r] { r = patients::CurrentPatient().record; });
    AppendLine(">> Value 'patientcurrent'");
    AppendLine(r.Unique());
    AppendLine(r.Name());
    AppendLine(r.FirstName());
    AppendLine(r.Birth());
}

void Console::ObjectLayout(std::string_view word) {
    if (!core::EqualsNoCase(word, "tpatient")) return;
    using patients::PatientRecord;
    auto field = [](std::size_t offset) { return kPositionBytes + static_cast<long long>(offset); };
    AppendField("posinfile", 0);
    AppendField("F.ver      ", field(offsetof(PatientRecord, reserved0)));
    AppendField("F.unik     ", field(offsetof(PatientRecord, unique)));
    AppendField("F.name     ", field(offsetof(PatientRecord, name)));
    AppendField("F.firstname", field(offsetof(PatientRecord, firstName)));
    AppendField("F.sex      ", field(offsetof(PatientRecord, sex)));
}

std::string Console::BatchPath(std::string_view name) {
    std::string path(name);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (path.find('.', base) == std::string::npos) path += ".ZSC";
    if (slash != std::string::npos) return path;
    std::string dir = core::ReadStringKey("BATCH", "DIR", "", kBatchDirChars,
                                          core::ConfigPath(core::kMainConfigFile));
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir + path;
}

void Console::Exec(std::string_view name) {
    const std::string path = BatchPath(name);
    if (m_batchDepth >= kMaxBatchDepth) {
        AppendLine(">> EXEC stopped: batch files nested deeper than " +
                   std::to_string(kMaxBatchDepth));
        AppendLine(path);
        FlushOutput();
        m_unwinding = true;
        return;
    }
    const platform::FileResult result = RunBatchFile(path);
    if (result != platform::FileResult::Ok) {
        AppendLine(">> Cannot open batch file");
        AppendLine(path + " " + platform::DescribeFileResult(result));
        FlushOutput();
    }
}

std::vector<std::string> Console::SplitCommands(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n;", start);
        if (end == std::string_view::npos) end = text.size();
        // Blanks around a command ("VERSION; HELP") are not part of it: a piece of blanks alone
        // is as empty as a blank line.
        std::string_view piece = text.substr(start, end - start);
        while (!piece.empty() && IsBlank(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && IsBlank(piece.back())) piece.remove_suffix(1);
        if (!piece.empty()) out.emplace_back(piece.substr(0, kMaxCommandChars));
        start = end + 1;
    }
    return out;
}

platform::FileResult Console::RunBatchFile(const std::string& path) {
    platform::FileContents file = platform::ReadRegularFile(path);
    if (file.result != platform::FileResult::Ok) return file.result;
    ++m_batchDepth;
    for (const std::string& command : SplitCommands(file.data)) {
        if (m_stop || m_unwinding) break;
        Run(command);
    }
    --m_batchDepth;
    return platform::FileResult::Ok;
}

void Console::EyeTrace(std::string_view word) {
    if (core::EqualsNoCase(word, "on")) {
        video::EyeTraceMode() = true;
        AppendLine(">> Eyetrace on");
    } else if (core::EqualsNoCase(word, "off")) {
        video::EyeTraceMode() = false;
        AppendLine(">> Eyetrace off");
    }
}

void Console::ComputeMethod(std::string_view word) {
    // The contour method is the tracker's own from the start; the circle fit came after it.
    if (core::EqualsNoCase(word, "old")) {
        video::TrackingMethod() = video::kContourMethod;
        AppendLine(">> Compute Method set to OLD");
    } else if (core::EqualsNoCase(word, "new")) {
        video::TrackingMethod() = video::kCircleFitMethod;
        AppendLine(">> Compute Method set to NEW");
    }
}

}  // namespace zel::console
