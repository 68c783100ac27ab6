#pragma once
// Printing a patient file: the most recent test of each chosen examination type in one job, in
// the order pendular, caloric, spontaneous, saccade, pursuit. Each examination plugs its
// print-out in with one registration in a PatientFilePrinters; the job itself is pure and runs
// on whatever thread calls it.

#include "examination/testdescriptor.h"
#include "examination/testtypes.h"
#include "printing/printpage.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zel::printing {

// The five examination keys of [PRINTER], non-zero: the type is printed.
struct PrintAllKeys {
    bool caloric = true;
    bool spontaneous = true;
    bool pendular = true;
    bool saccade = true;
    bool pursuit = true;

    bool Selected(examination::TestType type) const;
    void Select(examination::TestType type, bool on);
};

// The key names, and the page order of the job.
const char* PrintAllKeyName(examination::TestType type);
inline constexpr examination::TestType kPatientFileOrder[] = {
    examination::TestType::Pendular, examination::TestType::Caloric,
    examination::TestType::Spontaneous, examination::TestType::Saccade,
    examination::TestType::Pursuit};

PrintAllKeys ReadPrintAllKeys(const std::string& configPath);
bool WritePrintAllKeys(const PrintAllKeys& keys, const std::string& configPath);

// year since 1900 × 576 000 + day of the year × 1 440 + hour × 60 + minute, in UTC.
std::int64_t RecencyKey(std::uint32_t saveTime);
// year since 1900 × 1 000 + day of the year, in UTC.
std::int64_t DayKey(std::uint32_t saveTime);

// What a type prints of a patient: one test, or for the caloric type the tests of its most
// recent day in the slots right warm, left warm, right cold, left cold (empty slots skipped).
struct ChosenTests {
    examination::TestType type = examination::TestType::Pendular;
    examination::TestLocation location;
    std::vector<std::unique_ptr<examination::TestDescriptor>> tests;
};

// The indices, in header-file order, of the tests chosen among those listed. The caloric
// type: for each irrigation slot the last test of the most recent day with that irrigation,
// other irrigations ignored; the others: the largest recency key, the first on equal keys.
std::vector<std::size_t> ChooseTestIndices(
    examination::TestType type,
    const std::vector<std::unique_ptr<examination::TestDescriptor>>& listed);

// Reads the patient's tests of the type and keeps the chosen ones; none: nothing to print.
ChosenTests ChooseTests(examination::TestType type, const examination::TestLocation& where);

// An examination's print of its chosen tests onto the job's page: it opens its result set in
// print mode, computes, asks for its half pages and draws. Returns an empty string when it
// printed, else what went wrong, as the user is told it.
using PatientFilePrint = std::function<std::string(PrintPage& page, const ChosenTests& chosen)>;

// The print-outs the examinations registered, one per type.
class PatientFilePrinters {
public:
    void Register(examination::TestType type, PatientFilePrint print);
    const PatientFilePrint* Find(examination::TestType type) const;
    bool Registered(examination::TestType type) const { return Find(type) != nullptr; }

private:
    std::map<examination::TestType, PatientFilePrint> m_prints;
};

// The French name a type prints under ("Calorique", ...), for messages and bookmarks.
const char* PatientFileTypeName(examination::TestType type);

// One examination's part of the job.
struct PrintedSection {
    examination::TestType type = examination::TestType::Pendular;
    int firstPage = 0;  // 1-based page its first half page landed on; 0 when nothing printed
    int tests = 0;
    std::string failure;  // empty when it printed
};

struct PatientFileResult {
    bool started = false;  // the printer (or the file) opened
    int pages = 0;
    std::vector<PrintedSection> sections;  // in page order, types without a test left out
    std::string destination;
    bool isFile = false;
    std::string outlineError;  // a PDF print-out whose title and bookmarks could not be added
    int Failures() const;
};

// The print-all job on the calling thread: starts the page's job, prints each selected type
// that has tests, goes on after a type that fails, ends the job. The page is created by the
// caller (with its print services) and not yet started.
PatientFileResult PrintPatientFile(PrintPage& page, const PatientFilePrinters& printers,
                                   const examination::TestLocation& where,
                                   const PrintAllKeys& keys);

// What the print-all job needs of the workstation; any of the callbacks may be empty.
struct PrintAllHost {
    PrintServices services;
    const PatientFilePrinters* printers = nullptr;  // not owned; null prints nothing
    std::function<void(char)> resultCounter;        // '+' at the start, '-' at the end
    std::function<void()> okBeep;                   // the standard "OK" beep, after the default
    // Once the job ended, on the print thread: the user is told of the types that failed.
    std::function<void(const PatientFileResult&)> finished;
    std::function<std::time_t()> clock;  // the PDF title's date; empty: now
};

// The whole job: result counter up, the patient file printed, a PDF print-out given its title
// and one bookmark per examination, counter down, the default beep and the "OK" beep.
PatientFileResult RunPrintAll(const PrintAllHost& host, const examination::TestLocation& where,
                              const PrintAllKeys& keys);

// Runs the job on its own thread at the lowest priority; one job at a time. Joined at
// destruction.
class PrintAllRunner {
public:
    explicit PrintAllRunner(PrintAllHost host = {}) : m_host(std::move(host)) {}
    PrintAllRunner(const PrintAllRunner&) = delete;
    PrintAllRunner& operator=(const PrintAllRunner&) = delete;
    ~PrintAllRunner() { Wait(); }

    void SetHost(PrintAllHost host) { m_host = std::move(host); }
    // False when a job is still running.
    bool Start(const examination::TestLocation& where, const PrintAllKeys& keys);
    bool Running() const { return m_running.load(); }
    void Wait();

private:
    PrintAllHost m_host;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

// "DUPONT Jean - 18/12/2026" (UTC date): the PDF's document title.
std::string PatientFileTitle(const PatientIdentity& patient, std::time_t when);

}  // namespace zel::printing
