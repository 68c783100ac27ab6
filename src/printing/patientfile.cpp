#include "printing/patientfile.h"

#include "core/config.h"
#include "examination/testfiles.h"
#include "platform/sync.h"
#include "printing/pdfoutline.h"

#include <array>
#include <exception>
#include <optional>

namespace zel::printing {

using examination::TestType;

namespace {

bool* KeyOf(PrintAllKeys& keys, TestType type) {
    switch (type) {
        case TestType::Caloric:
            return &keys.caloric;
        case TestType::Spontaneous:
            return &keys.spontaneous;
        case TestType::Pendular:
            return &keys.pendular;
        case TestType::Saccade:
            return &keys.saccade;
        case TestType::Pursuit:
            return &keys.pursuit;
        case TestType::Calibration:
            break;
    }
    return nullptr;
}

std::optional<std::tm> UtcFields(std::uint32_t saveTime) {
    const std::time_t t = static_cast<std::time_t>(saveTime);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return std::nullopt;
    return tm;
}

// The half pages the job has used, none before its first.
int HalfPagesSoFar(const PrintPage& page) {
    return page.pageState == kNothingPrinted ? 0 : HalfPagesUsed(page);
}

// The page the next half page lands on.
int NextHalfPageNumber(const PrintPage& page) {
    if (page.pageState == kNothingPrinted) return 1;
    return page.pageState == kUpperHalf ? page.pageNumber : page.pageNumber + 1;
}

int CaloricSlot(const examination::TestDescriptor& d) {
    const auto* c = dynamic_cast<const examination::CaloricTest*>(&d);
    if (!c) return -1;
    switch (c->block.irrigation) {
        case examination::kRightWarm:
            return 0;
        case examination::kLeftWarm:
            return 1;
        case examination::kRightCold:
            return 2;
        case examination::kLeftCold:
            return 3;
        default:
            return -1;
    }
}

}  // namespace

bool PrintAllKeys::Selected(TestType type) const {
    PrintAllKeys copy = *this;
    const bool* k = KeyOf(copy, type);
    return k && *k;
}

void PrintAllKeys::Select(TestType type, bool on) {
    if (bool* k = KeyOf(*this, type)) *k = on;
}

const char* PrintAllKeyName(TestType type) {
    switch (type) {
        case TestType::Caloric:
            return "caloric";
        case TestType::Spontaneous:
            return "spontaneous";
        case TestType::Pendular:
            return "pendular";
        case TestType::Saccade:
            return "saccade";
        case TestType::Pursuit:
            return "pursuit";
        case TestType::Calibration:
            break;
    }
    return "";
}

const char* PatientFileTypeName(TestType type) {
    switch (type) {
        case TestType::Caloric:
            return "Calorique";
        case TestType::Spontaneous:
            return "Spontané";
        case TestType::Pendular:
            return "Pendulaire";
        case TestType::Saccade:
            return "Saccade";
        case TestType::Pursuit:
            return "Poursuite";
        case TestType::Calibration:
            break;
    }
    return "";
}

PrintAllKeys ReadPrintAllKeys(const std::string& configPath) {
    PrintAllKeys keys;
    for (TestType type : kPatientFileOrder)
        keys.Select(type, core::ReadIntKey("PRINTER", PrintAllKeyName(type), 1, configPath) != 0);
    return keys;
}

bool WritePrintAllKeys(const PrintAllKeys& keys, const std::string& configPath) {
    bool ok = true;
    for (TestType type : kPatientFileOrder)
        ok = core::WriteIntKey("PRINTER", PrintAllKeyName(type), keys.Selected(type) ? 1 : 0,
                               configPath) &&
             ok;
    return ok;
}

std::int64_t RecencyKey(std::uint32_t saveTime) {
    const auto tm = UtcFields(saveTime);
    if (!tm) return 0;
    return std::int64_t{tm->tm_year} * 576000 + std::int64_t{tm->tm_yday} * 1440 +
           tm->tm_hour * 60 + tm->tm_min;
}

std::int64_t DayKey(std::uint32_t saveTime) {
    const auto tm = UtcFields(saveTime);
    if (!tm) return 0;
    return std::int64_t{tm->tm_year} * 1000 + tm->tm_yday;
}

std::vector<std::size_t> ChooseTestIndices(
    TestType type, const std::vector<std::unique_ptr<examination::TestDescriptor>>& listed) {
    if (listed.empty()) return {};
    if (type != TestType::Caloric) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < listed.size(); ++i)
            if (RecencyKey(listed[i]->header.saveTime) > RecencyKey(listed[best]->header.saveTime))
                best = i;
        return {best};
    }
    std::int64_t day = DayKey(listed[0]->header.saveTime);
    for (const auto& d : listed) day = std::max(day, DayKey(d->header.saveTime));
    std::array<std::optional<std::size_t>, 4> slots;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (DayKey(listed[i]->header.saveTime) != day) continue;
        const int slot = CaloricSlot(*listed[i]);
        if (slot >= 0) slots[static_cast<std::size_t>(slot)] = i;  // a later one replaces
    }
    std::vector<std::size_t> chosen;
    for (const auto& s : slots)
        if (s) chosen.push_back(*s);
    return chosen;
}

ChosenTests ChooseTests(TestType type, const examination::TestLocation& where) {
    ChosenTests chosen;
    chosen.type = type;
    chosen.location = where;
    std::vector<std::unique_ptr<examination::TestDescriptor>> listed =
        examination::ListTests(type, where);
    for (std::size_t i : ChooseTestIndices(type, listed))
        chosen.tests.push_back(std::move(listed[i]));
    return chosen;
}

void PatientFilePrinters::Register(TestType type, PatientFilePrint print) {
    m_prints[type] = std::move(print);
}

const PatientFilePrint* PatientFilePrinters::Find(TestType type) const {
    auto it = m_prints.find(type);
    return it == m_prints.end() || !it->second ? nullptr : &it->second;
}

int PatientFileResult::Failures() const {
    int n = 0;
    for (const PrintedSection& s : sections) n += s.failure.empty() ? 0 : 1;
    return n;
}

PatientFileResult PrintPatientFile(PrintPage& page, const PatientFilePrinters& printers,
                                   const examination::TestLocation& where,
                                   const PrintAllKeys& keys) {
    PatientFileResult result;
    StartPrintJob(page);
    result.started = page.started;
    if (page.device) {
        result.destination = page.device->Destination();
        result.isFile = page.device->IsFile();
    }
    // Without a printer the types are still read, so that a failing test is still told.
    for (TestType type : kPatientFileOrder) {
        if (!keys.Selected(type)) continue;
        ChosenTests chosen = ChooseTests(type, where);
        if (chosen.tests.empty()) continue;
        PrintedSection section;
        section.type = type;
        section.tests = static_cast<int>(chosen.tests.size());
        const int before = HalfPagesSoFar(page);
        const int first = NextHalfPageNumber(page);
        if (const PatientFilePrint* print = printers.Find(type)) {
            try {
                section.failure = (*print)(page, chosen);
            } catch (const std::exception& e) {
                section.failure = e.what();
            } catch (...) {
                section.failure = "erreur inconnue";
            }
        } else {
            section.failure = "pas d'impression pour ce type d'examen";
        }
        if (HalfPagesSoFar(page) > before) section.firstPage = first;
        result.sections.push_back(std::move(section));
    }
    EndPrintJob(page);
    result.pages = page.pagesPrinted;
    return result;
}

PatientFileResult RunPrintAll(const PrintAllHost& host, const examination::TestLocation& where,
                              const PrintAllKeys& keys) {
    if (host.resultCounter) host.resultCounter('+');
    static const PatientFilePrinters kNone;
    PrintPage page(host.services);
    PatientFileResult result =
        PrintPatientFile(page, host.printers ? *host.printers : kNone, where, keys);
    if (result.isFile && result.pages > 0) {
        // A report filed in a record system is read on screen: its title and one bookmark
        // per examination make it navigable.
        std::vector<PdfBookmark> marks;
        for (const PrintedSection& s : result.sections)
            if (s.firstPage > 0) marks.push_back({PatientFileTypeName(s.type), s.firstPage});
        const std::time_t now = host.clock ? host.clock() : std::time(nullptr);
        std::string error;
        if (!AddPdfOutlineToFile(result.destination, PatientFileTitle(page.patient, now), marks,
                                 &error))
            result.outlineError = error;
    }
    if (host.resultCounter) host.resultCounter('-');
    if (host.services.system) host.services.system->Beep();
    if (host.okBeep) host.okBeep();
    if (host.finished) host.finished(result);
    return result;
}

bool PrintAllRunner::Start(const examination::TestLocation& where, const PrintAllKeys& keys) {
    if (m_running.exchange(true)) return false;
    if (m_thread.joinable()) m_thread.join();
    m_thread = std::thread([this, where, keys] {
        platform::SetCurrentThreadPriority(platform::ThreadPriority::Lowest);
        RunPrintAll(m_host, where, keys);
        m_running.store(false);
    });
    return true;
}

void PrintAllRunner::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

std::string PatientFileTitle(const PatientIdentity& patient, std::time_t when) {
    // The header's name in capitals and first name, without birth date and sex.
    std::string title = PatientLine(patient);
    title = title.substr(0, title.find(",  "));
    while (!title.empty() && title.back() == ' ') title.pop_back();
    std::tm tm{};
    char date[16] = "";
    if (gmtime_r(&when, &tm)) std::strftime(date, sizeof date, "%d/%m/%Y", &tm);
    if (title.empty()) return std::string("Dossier patient - ") + date;
    return title + " - " + date;
}

}  // namespace zel::printing
