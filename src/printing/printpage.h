#pragma once
// The print engine: a job on the default printer (or a PDF file) whose pages are cut into a
// header band and two halves, each holding one result with its title block and its graph.
// Pure: the job reaches the platform through PrintSystem / PrintDevice.

#include "display/devicecontext.h"

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace zel::printing {

// The paper side of one job. Pages are numbered by the calls; the surface draws on the page
// in progress and measures text on the device at any time.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    virtual display::Surface& PageSurface() = 0;
    virtual int PageWidth() const = 0;  // printable area, device pixels
    virtual int PageHeight() const = 0;
    virtual bool StartDocument(const std::string& name) = 0;
    virtual bool StartPage() = 0;
    virtual void EndPage() = 0;
    virtual void EndDocument() = 0;
    // Where the print-out went: the printer's name or the PDF file's path.
    virtual std::string Destination() const = 0;
    virtual bool IsFile() const { return false; }
};

// The platform's print system: finds the default printer (or what replaces it) and beeps.
class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // Null when nothing can print.
    virtual std::unique_ptr<PrintDevice> OpenDefaultPrinter() = 0;
    virtual void Beep() {}
    // After the job's last page; tells the user where a PDF print-out was written.
    virtual void JobEnded(const PrintDevice& device, int pages) {
        (void)device;
        (void)pages;
    }
};

// The open patient as the page header shows it.
struct PatientIdentity {
    std::string name, firstName, birthDate, sex;  // UTF-8
};

// What a print job is given by whoever owns the printing (the workstation's composition root
// installs the Qt print system and the open patient of the patient database): a null system
// has no printer, every job reporting "SYS.PTR.INI.000"; an empty source has no patient. The
// system is not owned.
struct PrintServices {
    PrintSystem* system = nullptr;
    std::function<PatientIdentity()> patient;
};

enum PageState { kLowerHalf = 1, kUpperHalf = 2, kNothingPrinted = 3 };

inline constexpr const char* kDocumentName = "Zelmora";
inline constexpr const char* kHeaderTitle = "KESTOVA Zelmora Version 4.1";

// One per print job.
struct PrintPage {
    explicit PrintPage(PrintSystem* system = nullptr,
                       std::function<PatientIdentity()> patient = {});
    explicit PrintPage(const PrintServices& services)
        : PrintPage(services.system, services.patient) {}
    PrintPage(const PrintPage&) = delete;
    PrintPage& operator=(const PrintPage&) = delete;
    ~PrintPage();

    int pageNumber = 1;
    int pageState = kNothingPrinted;
    int job = 0;
    display::DeviceContext dc;  // the printer context; without device it draws nothing
    int pageHeight = 0;
    int pageWidth = 0;
    std::array<display::Rect, 5> zones{};
    int currentZone = 0;
    int colour = 0;

    PrintSystem* system;
    std::function<PatientIdentity()> patientSource;  // read as the job starts
    std::unique_ptr<PrintDevice> device;
    PatientIdentity patient;
    std::function<std::time_t()> clock;  // now, for the header date
    bool started = false;                // the document was started
    bool pageOpen = false;
    int pagesPrinted = 0;
};

// The five zones: 0 page header, 1 and 2 title and graph of the upper half, 3 and 4 those of
// the lower half; each spans the width, shrunk by the margin H / 500 on all sides.
std::array<display::Rect, 5> ComputePageZones(int pageHeight, int pageWidth);

void StartPrintJob(PrintPage& page);
void NextHalfPage(PrintPage& page);
void PrintTitleBlock(PrintPage& page, const std::string& title, const std::string& line1,
                     const std::string& line2);
void SelectZone(PrintPage& page, int zone);
int ZoneFraction(const PrintPage& page, int numerator, int denominator);
void EndPrintJob(PrintPage& page);
// Half pages the job has used so far, the one in progress included.
int HalfPagesUsed(const PrintPage& page);

// zone −1 is the current zone.
int ZoneLeft(const PrintPage& page, int zone);
int ZoneTop(const PrintPage& page, int zone);
int ZoneRight(const PrintPage& page, int zone);
int ZoneBottom(const PrintPage& page, int zone);
int ZoneWidth(const PrintPage& page, int zone);
int ZoneHeight(const PrintPage& page, int zone);

// "Lun 14 Mai 2001": the date of t in Coordinated Universal Time.
std::string HeaderDate(std::time_t t);
// "%s %s,  %s, %s": name in capitals, first name, birth date, sex.
std::string PatientLine(const PatientIdentity& patient);

}  // namespace zel::printing
