#include "printing/recordingprinter.h"

namespace zel::printing {
namespace {

class RecordingDevice : public PrintDevice {
public:
    RecordingDevice(std::shared_ptr<RecordedJob> job, display::DeviceCaps caps)
        : m_job(std::move(job)) {
        m_job->surface.SetCaps(caps);
    }
    display::Surface& PageSurface() override { return m_job->surface; }
    int PageWidth() const override { return m_job->surface.Caps().width; }
    int PageHeight() const override { return m_job->surface.Caps().height; }
    bool StartDocument(const std::string& name) override {
        m_job->documentName = name;
        m_job->events.push_back("StartDocument");
        return true;
    }
    bool StartPage() override {
        m_job->events.push_back("StartPage");
        m_job->pageStarts.push_back(m_job->surface.Primitives().size());
        return true;
    }
    void EndPage() override { m_job->events.push_back("EndPage"); }
    void EndDocument() override {
        m_job->events.push_back("EndDocument");
        m_job->ended = true;
    }
    std::string Destination() const override { return "recording"; }

private:
    std::shared_ptr<RecordedJob> m_job;
};

}  // namespace

std::vector<display::Primitive> RecordedJob::Page(int i) const {
    const auto& all = surface.Primitives();
    if (i < 0 || i >= PageCount()) return {};
    std::size_t from = pageStarts[static_cast<std::size_t>(i)];
    std::size_t to = i + 1 < PageCount() ? pageStarts[static_cast<std::size_t>(i + 1)] : all.size();
    return std::vector<display::Primitive>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                           all.begin() + static_cast<std::ptrdiff_t>(to));
}

std::vector<std::string> RecordedJob::PageTexts(int i) const {
    std::vector<std::string> out;
    for (const display::Primitive& p : Page(i))
        if (p.kind == display::PrimitiveKind::Text) out.push_back(p.text);
    return out;
}

std::unique_ptr<PrintDevice> RecordingPrintSystem::OpenDefaultPrinter() {
    if (!m_hasPrinter) return nullptr;
    auto job = std::make_shared<RecordedJob>();
    m_jobs.push_back(job);
    return std::make_unique<RecordingDevice>(job, m_caps);
}

void RecordingPrintSystem::JobEnded(const PrintDevice& device, int pages) {
    (void)device;
    if (!m_jobs.empty()) m_jobs.back()->pagesReported = pages;
}

}  // namespace zel::printing
