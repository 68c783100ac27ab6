#include "printing/printpage.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/messages.h"
#include "display/graph.h"

#include <atomic>

namespace zel::printing {
namespace {

using display::DeviceContext;
using display::MapMode;
using display::Rect;

class NoPrinterSystem : public PrintSystem {
public:
    std::unique_ptr<PrintDevice> OpenDefaultPrinter() override { return nullptr; }
};

NoPrinterSystem g_noPrinter;
std::atomic<int> g_nextJob{1};

int RoundDiv(long long a, long long b) {
    return static_cast<int>((a + b / 2) / b);
}

bool ValidZone(int z) {
    return z >= 0 && z < 5;
}

const Rect& ZoneRect(const PrintPage& page, int zone) {
    static const Rect none{};
    int z = zone == -1 ? page.currentZone : zone;
    return ValidZone(z) ? page.zones[static_cast<std::size_t>(z)] : none;
}

// Identity mapping in printer pixels, origin at the top-left of the printable area.
void IdentityMapping(DeviceContext& dc) {
    dc.SetMapMode(MapMode::Text);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
}

void PrintPageHeader(PrintPage& page) {
    DeviceContext& dc = page.dc;
    dc.Save();
    IdentityMapping(dc);
    dc.SetBkMode(display::BkMode::Transparent);
    dc.SetTextColor(display::kBlack);
    dc.SetTextAlign(display::kAlignLeft | display::kAlignTop);
    const Rect& z0 = page.zones[0];
    int y = z0.top;
    int w = z0.Width();
    display::SelectNewPen(dc, 2, display::PenStyle::Solid, display::kBlack);
    display::SelectArialFont(dc, 10, true, false);
    int lh = display::LineHeight(dc);
    int g = lh / 10;

    display::DrawLine(dc, 0, y, w, y);
    y += g;
    dc.TextOut(0, y, kHeaderTitle);
    dc.SetTextAlign(display::kAlignCenter | display::kAlignTop);
    dc.TextOut(w / 2, y, HeaderDate(page.clock ? page.clock() : std::time(nullptr)));
    dc.SetTextAlign(display::kAlignLeft | display::kAlignTop);
    display::ReleaseFont(dc);

    y += lh;
    display::DrawLine(dc, 0, y, w / 3, y);
    y += g;
    display::SelectArialFont(dc, 10, false, false);
    dc.TextOut(0, y, "Page " + std::to_string(page.pageNumber));
    display::ReleaseFont(dc);

    y += lh;
    display::DrawLine(dc, 0, y, w, y);
    y += g;
    display::SelectArialFont(dc, 10, true, true);
    dc.TextOut(0, y, PatientLine(page.patient));
    display::ReleaseFont(dc);

    y += lh;
    display::DrawLine(dc, 0, y, w, y);
    display::ReleasePen(dc);
    dc.Restore();
}

void StartOnePage(PrintPage& page) {
    if (page.device) {
        page.pageOpen = page.device->StartPage();
        if (page.pageOpen) ++page.pagesPrinted;
    }
    PrintPageHeader(page);
}

void EndOnePage(PrintPage& page) {
    if (page.device && page.pageOpen) page.device->EndPage();
    page.pageOpen = false;
}

// Upper-case of a UTF-8 name: ASCII and the Latin-1 letters the names of our patients use.
std::string ToUpperName(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 32));
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            out.push_back(static_cast<char>(c));
            out.push_back(static_cast<char>(d >= 0xA0 && d <= 0xBE && d != 0xB7 ? d - 0x20 : d));
            ++i;
        } else if (c == 0xC5 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x93) {
            out += "\xC5\x92";  // œ
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace

PrintPage::PrintPage(PrintSystem* s, std::function<PatientIdentity()> patient)
    : system(s ? s : &g_noPrinter), patientSource(std::move(patient)) {}

PrintPage::~PrintPage() {
    // A job left open by its caller still closes its document.
    if (started) EndPrintJob(*this);
}

std::array<Rect, 5> ComputePageZones(int H, int W) {
    int m = RoundDiv(H, 500);
    auto f = [H](int k) { return RoundDiv(static_cast<long long>(k) * H, 20); };
    const int tops[5] = {m, f(2), f(3), f(11), f(12)};
    const int bottoms[5] = {f(2), f(3), f(11), f(12), H};
    std::array<Rect, 5> zones{};
    for (std::size_t i = 0; i < 5; ++i) zones[i] = Rect{m, tops[i] + m, W - m, bottoms[i] - m};
    return zones;
}

void StartPrintJob(PrintPage& page) {
    page.system->Beep();
    page.pageNumber = 1;
    page.pageState = kNothingPrinted;
    page.patient = page.patientSource ? page.patientSource() : PatientIdentity{};
    page.device = page.system->OpenDefaultPrinter();
    if (page.device && !page.device->StartDocument(kDocumentName)) page.device.reset();
    if (!page.device) {
        page.dc.Attach(nullptr);
        core::ReportError(core::kError, 102, "SYS.PTR.INI.000");
        return;
    }
    page.job = g_nextJob.fetch_add(1);
    page.started = true;
    page.dc.Attach(&page.device->PageSurface());
    page.pageHeight = page.device->PageHeight();
    page.pageWidth = page.device->PageWidth();
    page.colour = core::ReadIntKey("PRINTER", "color", 0, core::ConfigPath(core::kMainConfigFile));
    page.zones = ComputePageZones(page.pageHeight, page.pageWidth);
}

void NextHalfPage(PrintPage& page) {
    switch (page.pageState) {
        case kNothingPrinted:
            StartOnePage(page);
            page.pageState = kUpperHalf;
            break;
        case kUpperHalf:
            page.pageState = kLowerHalf;
            break;
        default:
            EndOnePage(page);
            ++page.pageNumber;
            StartOnePage(page);
            page.pageState = kUpperHalf;
            break;
    }
}

void PrintTitleBlock(PrintPage& page, const std::string& title, const std::string& line1,
                     const std::string& line2) {
    DeviceContext& dc = page.dc;
    IdentityMapping(dc);
    display::SelectNewPen(dc, 2, display::PenStyle::Solid, display::kBlack);
    dc.SelectBrush(display::HollowBrush());
    display::SelectArialFont(dc, 10, true, false);
    dc.SetTextAlign(display::kAlignLeft | display::kAlignTop);
    dc.SetTextColor(display::kBlack);
    dc.SetBkMode(display::BkMode::Transparent);
    int zone = page.pageState == kUpperHalf ? 1 : 3;
    const Rect& z = page.zones[static_cast<std::size_t>(zone)];
    dc.Rectangle(z.left, z.top, z.right, z.bottom);
    SelectZone(page, zone);
    int lh = display::LineHeight(dc);
    int p = lh / 10;
    display::DrawLine(dc, 0, 0, page.zones[0].Width(), 0);
    dc.TextOut(p, p, title);
    display::ReleaseFont(dc);
    display::SelectArialFont(dc, 9, false, true);
    dc.TextOut(p, p + lh, line1);
    dc.TextOut(p, p + 2 * lh - 1, line2);
    display::ReleaseFont(dc);
    display::ReleasePen(dc);
}

void SelectZone(PrintPage& page, int zone) {
    if (!ValidZone(zone)) return;
    const Rect& z = page.zones[static_cast<std::size_t>(zone)];
    page.dc.SetViewportOrg(z.left, z.top);
    page.currentZone = zone;
}

int ZoneFraction(const PrintPage& page, int numerator, int denominator) {
    if (denominator == 0) return 0;
    return display::MulDiv(ZoneWidth(page, -1), numerator, denominator);
}

int HalfPagesUsed(const PrintPage& page) {
    return (page.pageNumber - 1) * 2 + (page.pageState == kLowerHalf ? 2 : 1);
}

void EndPrintJob(PrintPage& page) {
    if (page.device) {
        EndOnePage(page);
        page.device->EndDocument();
        page.system->JobEnded(*page.device, page.pagesPrinted);
    }
    page.started = false;
    page.dc.Attach(nullptr);
    page.device.reset();
    page.system->Beep();
}

int ZoneLeft(const PrintPage& page, int zone) {
    return ZoneRect(page, zone).left;
}
int ZoneTop(const PrintPage& page, int zone) {
    return ZoneRect(page, zone).top;
}
int ZoneRight(const PrintPage& page, int zone) {
    return ZoneRect(page, zone).right;
}
int ZoneBottom(const PrintPage& page, int zone) {
    return ZoneRect(page, zone).bottom;
}
int ZoneWidth(const PrintPage& page, int zone) {
    return ZoneRect(page, zone).Width();
}
int ZoneHeight(const PrintPage& page, int zone) {
    return ZoneRect(page, zone).Height();
}

std::string HeaderDate(std::time_t t) {
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return std::string();
    return core::WeekdayAbbreviation(tm.tm_wday) + " " + std::to_string(tm.tm_mday) + " " +
           core::MonthAbbreviation(tm.tm_mon + 1) + " " + std::to_string(tm.tm_year + 1900);
}

std::string PatientLine(const PatientIdentity& p) {
    return ToUpperName(p.name) + " " + p.firstName + ",  " + p.birthDate + ", " + p.sex;
}

}  // namespace zel::printing
