#pragma once
// A print system for tests: every job it opens is kept with its document events, its pages
// and every primitive drawn, on a recording surface of the page size chosen.

#include "display/recording.h"
#include "printing/printpage.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::printing {

struct RecordedJob {
    std::string documentName;
    std::vector<std::string> events;  // "StartDocument", "StartPage", "EndPage", "EndDocument"
    display::RecordingSurface surface;
    std::vector<std::size_t> pageStarts;  // index of each page's first primitive
    bool ended = false;
    int pagesReported = 0;

    int PageCount() const { return static_cast<int>(pageStarts.size()); }
    // The primitives of page i (0-based).
    std::vector<display::Primitive> Page(int i) const;
    std::vector<std::string> PageTexts(int i) const;
};

class RecordingPrintSystem : public PrintSystem {
public:
    // Letter at 600 dpi: 4800 × 6600 printable pixels.
    explicit RecordingPrintSystem(display::DeviceCaps caps = display::DeviceCaps{4800, 6600, 600,
                                                                                 600})
        : m_caps(caps) {}

    std::unique_ptr<PrintDevice> OpenDefaultPrinter() override;
    void Beep() override { ++m_beeps; }
    void JobEnded(const PrintDevice& device, int pages) override;

    void SetHasPrinter(bool has) { m_hasPrinter = has; }
    int Beeps() const { return m_beeps; }
    const std::vector<std::shared_ptr<RecordedJob>>& Jobs() const { return m_jobs; }

private:
    display::DeviceCaps m_caps;
    bool m_hasPrinter = true;
    int m_beeps = 0;
    std::vector<std::shared_ptr<RecordedJob>> m_jobs;
};

}  // namespace zel::printing
