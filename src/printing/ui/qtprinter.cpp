#include "printing/ui/qtprinter.h"

#include "core/config.h"
#include "core/errors.h"
#include "display/ui/qtsurface.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace zel::printing {
namespace {

// One job on a paged Qt device. The painter begins with the first page, so a job that prints
// nothing leaves no blank sheet and no empty file.
class QtPrintDevice : public PrintDevice, public display::Surface {
public:
    QtPrintDevice(std::unique_ptr<QPagedPaintDevice> device, QPrinter* printer,
                  std::string destination, bool isFile)
        : m_device(std::move(device)),
          m_printer(printer),
          m_destination(std::move(destination)),
          m_isFile(isFile),
          m_metrics(m_device.get()) {}

    display::Surface& PageSurface() override { return *this; }
    int PageWidth() const override { return m_device->width(); }
    int PageHeight() const override { return m_device->height(); }

    bool StartDocument(const std::string& name) override {
        if (m_printer) m_printer->setDocName(QString::fromStdString(name));
        if (auto* pdf = dynamic_cast<QPdfWriter*>(m_device.get()))
            pdf->setTitle(QString::fromStdString(name));
        return true;
    }

    bool StartPage() override {
        if (!m_painter.isActive()) {
            if (!m_painter.begin(m_device.get()) && !(m_printer && BeginFallbackPdf())) {
                core::ReportError(core::kError, 102, "SYS.PTR.INI.000");
                return false;
            }
            m_surface = std::make_unique<display::QPainterSurface>(m_painter, Caps());
            return true;
        }
        return m_device->newPage();
    }

    void EndPage() override {}

    void EndDocument() override {
        m_surface.reset();
        if (m_painter.isActive())
            m_painter.end();
        else if (m_isFile)
            QFile::remove(QString::fromStdString(m_destination));  // the probe's empty file
    }

    std::string Destination() const override { return m_destination; }
    bool IsFile() const override { return m_isFile; }

    // Surface: draws on the page in progress, measures on the device at any time.
    display::DeviceCaps Caps() const override {
        return display::DeviceCaps{m_device->width(), m_device->height(), m_device->logicalDpiX(),
                                   m_device->logicalDpiY()};
    }
    void Draw(const display::Primitive& p) override {
        if (m_surface) m_surface->Draw(p);
    }
    display::TextMetrics Metrics(const display::DeviceFont& font) const override {
        return m_metrics.Metrics(font);
    }
    int TextWidth(const display::DeviceFont& font, std::string_view utf8) const override {
        return m_metrics.TextWidth(font, utf8);
    }

private:
    // The printer refused the job once it started: the same pages go to a PDF file of the
    // printer's page size and resolution, so the zones computed for the printer still fit.
    bool BeginFallbackPdf() {
        QString path =
            QString::fromStdString(QtPrintSystem::NextPdfPath(QtPrintSystem::PdfDirectory()));
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
        auto pdf = std::make_unique<QPdfWriter>(path);
        pdf->setResolution(m_printer->resolution());
        pdf->setPageLayout(m_printer->pageLayout());
        pdf->setTitle(m_printer->docName());
        if (!m_painter.begin(pdf.get())) {
            QFile::remove(path);
            return false;
        }
        m_printer = nullptr;
        m_device = std::move(pdf);
        m_metrics = display::QtFontMetrics(m_device.get());
        m_destination = QFileInfo(path).absoluteFilePath().toStdString();
        m_isFile = true;
        return true;
    }

    std::unique_ptr<QPagedPaintDevice> m_device;
    QPrinter* m_printer;  // m_device when it is a printer
    std::string m_destination;
    bool m_isFile;
    display::QtFontMetrics m_metrics;
    QPainter m_painter;
    std::unique_ptr<display::QPainterSurface> m_surface;
};

std::unique_ptr<PrintDevice> OpenPrinter() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) return nullptr;
    printer->setFullPage(false);
    QPrinter* raw = printer.get();
    return std::make_unique<QtPrintDevice>(std::move(printer), raw,
                                           info.printerName().toStdString(), false);
}

}  // namespace

std::unique_ptr<PrintDevice> OpenPdfDevice(const std::string& path) {
    QString file = QString::fromStdString(path);
    QFileInfo fi(file);
    if (!QDir().mkpath(fi.absolutePath())) return nullptr;
    {
        // QPdfWriter only fails when the painter begins: find out now, before the job starts.
        QFile probe(file);
        if (!probe.open(QIODevice::WriteOnly)) return nullptr;
    }
    auto pdf = std::make_unique<QPdfWriter>(file);
    pdf->setResolution(600);
    pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    pdf->setCreator(QString::fromLatin1(kHeaderTitle));
    return std::make_unique<QtPrintDevice>(std::move(pdf), nullptr,
                                           fi.absoluteFilePath().toStdString(), true);
}

QtPrintSystem::QtPrintSystem() {
    m_notifier = [](const std::string& path, int pages) {
        std::fprintf(stderr, "Impression enregistrée dans le fichier PDF %s (%d page%s)\n",
                     path.c_str(), pages, pages > 1 ? "s" : "");
    };
}

std::string QtPrintSystem::PdfDirectory() {
    std::string dir =
        core::ReadStringKey("PRINTER", "pdfdir", "", 255, core::ConfigPath(core::kMainConfigFile));
    if (!dir.empty()) return dir;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    return (docs + "/Zelmora").toStdString();
}

std::string QtPrintSystem::NextPdfPath(const std::string& directory) {
    QString base = QString::fromStdString(directory) + "/Zelmora-" +
                   QDateTime::currentDateTimeUtc().toString("yyyyMMdd-HHmmss");
    QString path = base + ".pdf";
    for (int i = 2; QFileInfo::exists(path); ++i) path = base + "-" + QString::number(i) + ".pdf";
    return path.toStdString();
}

std::unique_ptr<PrintDevice> QtPrintSystem::OpenDefaultPrinter() {
    if (!m_forcedPdf.empty()) return OpenPdfDevice(m_forcedPdf);
    std::string output = core::ReadStringKey("PRINTER", "output", "printer", 31,
                                             core::ConfigPath(core::kMainConfigFile));
    if (!core::EqualsNoCase(output, "pdf")) {
        if (auto printer = OpenPrinter()) return printer;
    }
    return OpenPdfDevice(NextPdfPath(PdfDirectory()));
}

void QtPrintSystem::Beep() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The print-all thread beeps too: the platform's beep is the GUI thread's to make.
    if (QThread::currentThread() == app->thread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(
            app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

void QtPrintSystem::JobEnded(const PrintDevice& device, int pages) {
    if (device.IsFile() && pages > 0 && m_notifier) m_notifier(device.Destination(), pages);
}

void QtPrintSystem::InstallMessageBoxNotifier(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    m_notifier = [owner](const std::string& path, int pages) {
        QString text =
            QString::fromUtf8("Impression enregistrée dans le fichier PDF :\n%1\n(%2 page(s))")
                .arg(QString::fromStdString(path))
                .arg(pages);
        QObject* target =
            owner ? static_cast<QObject*>(owner.data()) : QCoreApplication::instance();
        if (!target) return;
        QMetaObject::invokeMethod(
            target,
            [owner, text] {
                QMessageBox::information(owner, QString::fromUtf8("Impression"), text);
            },
            Qt::QueuedConnection);
    };
}

}  // namespace zel::printing
